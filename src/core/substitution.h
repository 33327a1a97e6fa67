// Value substitution: "$$" is a dollar, "${name}" the value of a variable as
// seen from the package being read. Inserted values are not scanned again.
//
// The text that one package file's substitutions produce together (every
// value, field and list, literal text included) is bounded in proportion to
// the file: at most kExpansionBaseBytes plus kExpansionPerFileByte times the
// bytes read from it up to the end of the line being read. Each variable
// defined as the one before twice over would double without end; past the
// bound the read ends with a message naming the file, the line and the
// variable. Real files produce less text than they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.h"

struct Package;

constexpr std::uint64_t kExpansionBaseBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kExpansionPerFileByte = 16;

// What one file's substitutions may produce; substitution outside the
// reading of a file (no FileExpansion alive) is not bounded.
struct ExpansionBudget {
  std::uint64_t produced = 0;  // the text produced so far
  // The file's reader, which counts its bytes and lines, or null; then the
  // bound and the line are those announced last.
  const ByteSource* source = nullptr;
  std::uint64_t allowed = UINT64_MAX;
  int line = 0;

  // The bound at the line being read.
  std::uint64_t bound() const {
    return source ? kExpansionBaseBytes + kExpansionPerFileByte * source->offset() : allowed;
  }
  // The physical line where that line starts.
  int current_line() const { return source ? static_cast<int>(source->logical_line()) : line; }
};

// Bounds the substitutions of one file for its lifetime. The file's reader
// either is the ByteSource given, or announces each logical line before
// parsing it (start_line).
class FileExpansion {
 public:
  explicit FileExpansion(const ByteSource& source);
  FileExpansion();
  ~FileExpansion();
  FileExpansion(const FileExpansion&) = delete;
  FileExpansion& operator=(const FileExpansion&) = delete;

  // The logical line starting on physical line number, bytes_read being the
  // bytes read from the file up to its end.
  void start_line(int number, std::size_t bytes_read) {
    budget_.line = number;
    budget_.allowed = kExpansionBaseBytes + kExpansionPerFileByte * bytes_read;
  }

 private:
  ExpansionBudget& budget_;
};

// The text trimmed, with its dollar sequences replaced. An undefined
// variable ends the process with a message naming it and the file, and so
// does a value past the file's bound.
std::string trim_and_sub(const Package& package, std::string_view text, const std::string& path);

// The same into result, replacing what it held (text must not point into
// it); for a value that is used and dropped, result keeps its storage for
// the next one.
void trim_and_sub_into(const Package& package, std::string_view text, const std::string& path,
                       std::string& result);

// The same as a view: of text itself, trimmed, when it holds no '$' (most
// values), else of buffer, which the result is substituted into. The view
// lives as long as text or buffer.
std::string_view trim_and_sub_view(const Package& package, std::string_view text,
                                   const std::string& path, std::string& buffer);

// The names of the ${name} references of text, in order, exactly as
// trim_and_sub would look them up ("$${x}" is no reference).
std::vector<std::string> variable_references(std::string_view text);
