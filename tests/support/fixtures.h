// A scratch directory for a test and the fixture files written into it. In
// fixture texts "{D}" stands for the scratch directory's own path, so that
// files, arguments and expected output can name it before it exists.
#pragma once

#include <string>
#include <vector>

// text with every "{D}" replaced by dir.
std::string in_dir(std::string text, const std::string& dir);

// A package file with the three required fields, then the extra lines.
std::string package_file(const std::string& name, const std::string& version,
                         const std::string& extra = "");

// One entry of a fixture tree: a file, a directory (a path ending in '/'),
// or a symbolic link.
struct FixtureEntry {
  std::string path;     // relative to the scratch directory
  std::string content;  // the file's content, or the target of a link
  bool is_link = false;
};
using Files = std::vector<FixtureEntry>;

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// A scratch directory, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The absolute path of a relative name inside the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file (creating its parent directories) and returns its path.
  std::string write(const std::string& relative, const std::string& content) const;
  // Creates a directory (and its parents) and returns its path.
  std::string mkdir(const std::string& relative) const;
  // Writes every entry in order, parents first where needed; "{D}" in a
  // content or a link target is replaced by the directory's path.
  void write_tree(const Files& files) const;

 private:
  std::string path_;
};
