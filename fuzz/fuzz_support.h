// What every fuzz target shares: a quiet, strict process (results thrown
// away, GLib criticals fatal), a scratch directory for the files a target
// writes, and a reader that cuts the input into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Sends standard output to /dev/null, and the error messages there too (so
// that their formatting runs), makes GLib's critical warnings abort, and
// clears the environment variables the tool reads. Called once from
// LLVMFuzzerInitialize.
void init_quiet_process();

// Frees what reading one input left in the run's arena (the texts and lists
// of the packages it read, the reader's buffers that point there), so that
// a long campaign does not grow; nothing read may be used after it.
void release_run_memory();

// A directory of the target's own, created once under the temporary
// directory and emptied before every input.
class ScratchDir {
 public:
  explicit ScratchDir(const char* label);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Removes everything inside the directory.
  void clear() const;
  // Writes a file at a path relative to the directory, creating its parent
  // directories; returns its absolute path.
  std::string write(const std::string& relative, std::string_view content) const;

 private:
  std::string path_;
};

// Reads the input front to back.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}
  bool empty() const { return text_.empty(); }
  // The next byte, or 0 at the end.
  std::uint8_t byte();
  // The text up to the next occurrence of separator (which is consumed), or
  // everything left when there is none.
  std::string_view until(std::string_view separator);
  // Everything left.
  std::string_view rest();

 private:
  std::string_view text_;
};

// Ends the process with a crash report when a property does not hold.
void require(bool holds, const char* property);

// A fatal condition carries a message a user can read: one or more lines,
// each with its line end.
void require_clear_message(const std::string& message);

// The fields of text between the occurrences of separator, at most limit of
// them (the last one keeps the rest).
std::vector<std::string_view> split(std::string_view text, std::string_view separator,
                                    std::size_t limit);

}  // namespace fuzz
