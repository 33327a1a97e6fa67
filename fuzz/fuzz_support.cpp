/*
 * Carries a fuzz target from start-up through each input: the process is silenced once, the input
 * is cut into pieces, files are written from them, and properties are checked by aborting. The
 * reader and the splitter hand out views into the caller's bytes without copying, so the pieces
 * last only as long as the input. Set-up failures throw, while a violated property aborts the
 * process, so no handler can swallow it.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "arena.h"
#include "diagnostics.h"
#include "parse_buffers.h"

extern char** environ;

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// The environment variables the tool reads, apart from the QUARNIX_ ones.
constexpr const char* other_variables[] = {"C_INCLUDE_PATH", "CPLUS_INCLUDE_PATH"};

void clear_tool_environment() {
  // Names are collected first because unsetenv changes the array that the loop walks.
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("QUARNIX_")) names.emplace_back(text.substr(0, text.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
  for (const char* name : other_variables) unsetenv(name);
}

}  // namespace

void release_run_memory() {
  // The buffers point into the arena, so they are reset before its memory goes.
  reset_parse_buffers();
  reset_run_arena();
}

void init_quiet_process() {
  // GLib reads this when it first hands out small blocks; with it, every
  // block is an ordinary allocation that the leak checker can follow.
  setenv("G_SLICE", "always-malloc", 1);
  // Text already buffered goes to the original output, not to /dev/null.
  fflush(stdout);
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) throw std::runtime_error("no /dev/null");
  close(null_fd);
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
  clear_tool_environment();
  want_stdout_errors = TRUE;
  want_verbose_errors = TRUE;
}

ScratchDir::ScratchDir(const char* label) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("quarnix-fuzz-") + label + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchDir::clear() const {
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    fs::remove_all(entry.path());
  }
}

std::string ScratchDir::write(const std::string& relative, std::string_view content) const {
  fs::path file = fs::path(path_) / relative;
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return {};
  std::ofstream stream(file, std::ios::binary);
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the stream, so a late write error still shows in the state tested next.
  stream.close();
  return stream ? file.string() : std::string();
}

void require(bool holds, const char* property) {
  if (holds) return;
  fprintf(stderr, "property violated: %s\n", property);
  abort();
}

void require_clear_message(const std::string& message) {
  // A lone line end has size 1 and is refused.
  require(message.size() > 1 && message.back() == '\n', "a fatal message is whole lines");
}

std::uint8_t InputReader::byte() {
  if (text_.empty()) return 0;
  auto value = static_cast<std::uint8_t>(text_.front());
  text_.remove_prefix(1);
  return value;
}

std::string_view InputReader::until(std::string_view separator) {
  std::size_t at = text_.find(separator);
  std::string_view piece = text_.substr(0, at);
  text_.remove_prefix(at == std::string_view::npos ? text_.size() : at + separator.size());
  return piece;
}

std::string_view InputReader::rest() { return std::exchange(text_, {}); }

// With limit 2, "a/b/c" split at "/" gives "a" and "b/c". Empty text gives one empty field, and so
// there is at least one field even for limit 0. The separator must not be empty, since it would
// match at 0 without consuming anything.
std::vector<std::string_view> split(std::string_view text, std::string_view separator,
                                    std::size_t limit) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < limit) {
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    fields.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
  fields.push_back(text);
  return fields;
}

}  // namespace fuzz
