// Where the linker looks for a -l library: the -L directories and the
// linker's default directories, as the system compiler reports them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The directories of the "libraries: =" line of `cc -print-search-dirs`
// output; nothing when there is no such line.
std::optional<std::vector<std::string>> parse_search_dirs(std::string_view output);

// The file names a -l argument stands for: "libNAME.so" and "libNAME.a",
// or for ":FILE" the file itself.
std::vector<std::string> library_file_names(std::string_view name);

// Whether one of the file names of a -l argument is a file in one of dirs.
bool library_in_dirs(std::string_view name, const std::vector<std::string>& dirs);

// The linker's default directories, asked of `${CC:-cc} -print-search-dirs`
// once, when first wanted.
class LinkerDirs {
 public:
  // Nothing when the compiler cannot be run, fails, or names no directories.
  const std::optional<std::vector<std::string>>& get();

 private:
  bool asked_ = false;
  std::optional<std::vector<std::string>> dirs_;
};
