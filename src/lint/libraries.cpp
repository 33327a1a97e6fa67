#include "libraries.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform.h"

namespace {

// What the compiler prints, or nothing when it cannot be run or fails.
std::optional<std::string> compiler_search_dirs_output() {
  FILE* pipe = popen("${CC:-cc} -print-search-dirs 2>/dev/null", "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace

std::optional<std::vector<std::string>> parse_search_dirs(std::string_view output) {
  constexpr std::string_view label = "libraries: =";
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.starts_with(label)) {
      std::vector<std::string> dirs;
      for (std::string& dir : split_fields(std::string(line.substr(label.size())), ":")) {
        if (!dir.empty()) dirs.push_back(std::move(dir));
      }
      return dirs;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::vector<std::string> library_file_names(std::string_view name) {
  if (name.starts_with(':')) return {std::string(name.substr(1))};
  std::string stem = "lib" + std::string(name);
  return {stem + ".so", stem + ".a"};
}

bool library_in_dirs(std::string_view name, const std::vector<std::string>& dirs) {
  std::vector<std::string> files = library_file_names(name);
  for (const std::string& dir : dirs) {
    for (const std::string& file : files) {
      std::error_code ignored;
      if (std::filesystem::is_regular_file(std::filesystem::path(dir) / file, ignored)) return true;
    }
  }
  return false;
}

const std::optional<std::vector<std::string>>& LinkerDirs::get() {
  if (!asked_) {
    asked_ = true;
    if (std::optional<std::string> output = compiler_search_dirs_output()) {
      dirs_ = parse_search_dirs(*output);
    }
  }
  return dirs_;
}
