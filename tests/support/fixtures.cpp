/*
 * Scratch directories and file contents for the tests. A TempDir owns one fresh directory from
 * construction to destruction, and its methods create files, directories and links below it,
 * making missing parents on the way.
 */
#include "fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string in_dir(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at)) {
    text.replace(at, 3, dir);
    // Continues after the inserted text, so a dir that itself contains {D} is not expanded again:
    // with "-I{D}/x" and "/tmp/a", at goes from 2 to 8.
    at += dir.size();
  }
  return text;
}

std::string package_file(const std::string& name, const std::string& version,
                         const std::string& extra) {
  return "Name: " + name + "\nVersion: " + version + "\nDescription: about " + name + "\n" + extra;
}

std::string read_file(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quarnix-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern must be a modifiable string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary);
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  return file.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
  fs::path dir = fs::path(path_) / relative;
  fs::create_directories(dir);
  return dir.string();
}

void TempDir::write_tree(const Files& files) const {
  for (const FixtureEntry& entry : files) {
    std::string content = in_dir(entry.content, path_);
    if (entry.is_link) {
      fs::path link = fs::path(path_) / entry.path;
      // For a link, content is the target; it need not exist yet, so entries may come in either
      // order.
      fs::create_directories(link.parent_path());
      fs::create_symlink(content, link);
    } else if (entry.path.ends_with('/')) {
      mkdir(entry.path);
    } else {
      write(entry.path, content);
    }
  }
}
