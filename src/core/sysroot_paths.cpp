#include "sysroot_paths.h"

#include <string>

#include "flag_fields.h"

namespace {

// Longer spellings before the ones they start with.
constexpr std::string_view path_options[] = {"-isystem", "-idirafter", "-iquote", "-I", "-L", "-F"};

std::string_view path_option_of(std::string_view text) {
  for (std::string_view option : path_options) {
    if (text.starts_with(option)) return option;
  }
  return {};
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Whether path starts with root (without trailing slashes) at a boundary.
bool starts_inside(std::string_view path, std::string_view root) {
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

// Puts root in front of the absolute directory that text holds from start
// on, unless it lies inside root already.
void root_directory(Text& text, std::size_t start, const std::string& root) {
  std::string_view dir = text.view().substr(start);
  if (!dir.starts_with('/') || starts_inside(dir, root)) return;
  std::string rooted = text.str();
  rooted.insert(start, root);
  text = rooted;
}

}  // namespace

bool path_is_inside(std::string_view path, std::string_view root) {
  root = without_trailing_slashes(root);
  if (root.empty()) return path.starts_with('/');
  return starts_inside(path, root);
}

void put_sysroot_in_paths(ArenaList<Flag>& flags, std::string_view sysroot) {
  std::string root = strdup_escape_shell(without_trailing_slashes(sysroot));
  if (root.empty()) return;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    Text& text = flags[i].text;
    std::string_view option = path_option_of(text);
    if (option.empty()) continue;
    if (text.size() == option.size()) {
      // The directory is the next flag, which is then no option of its own.
      if (i + 1 < flags.size()) root_directory(flags[++i].text, 0, root);
      continue;
    }
    std::size_t start = option.size();
    if (text[start] == ' ') ++start;  // "-idirafter DIR", one flag
    root_directory(text, start, root);
  }
}

bool put_sysroot_in_package_paths(Package& package, std::string_view sysroot) {
  if (!package.qxfiledir || !path_is_inside(*package.qxfiledir, sysroot)) return false;
  put_sysroot_in_paths(package.cflags, sysroot);
  put_sysroot_in_paths(package.libs, sysroot);
  return true;
}
