// The package file parser: reads one .qx file into a new Package.
//
// Each logical line is blank, a variable definition ("name = value"), a field
// line ("Keyword: value") or ignored. Keywords and variable names are runs of
// letters, digits, '_' and '.'. Values are substituted as their line is read,
// so a variable must be defined before it is used.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package.h"
#include "platform.h"
#include "switches.h"

// What a logical line is, decided by the byte after its keyword (and any
// blanks): ':' makes a field line, '=' a variable definition.
enum class LineKind { blank, field, variable, ignored };

// Views into the line that split_line was given.
struct LineParts {
  LineKind kind = LineKind::blank;
  std::string_view keyword;  // the keyword or variable name; may be empty
  std::string_view value;    // the raw value after ':' or '=' and the blanks behind it
};

// Splits one logical line the way parse_line reads it.
LineParts split_line(std::string_view line);

// Every keyword of the field table, in table order ("Cflags" before its
// other spelling "CFlags").
std::vector<std::string_view> field_keyword_names();

// A package with nothing set but qxfiledir, the directory part of path.
std::unique_ptr<Package> new_package_for_file(const std::string& path);

// A package file open for reading. The open does not wait for a FIFO that
// nobody writes to, which then reads as an empty file. What is neither a
// regular file nor a FIFO (a directory, a device such as /dev/zero) is not
// read at all and counts as empty too.
struct OpenPackageFile {
  Descriptor descriptor;  // holds none when the open failed (errno says why)
  bool readable = false;  // whether its bytes are to be read
  // Which file was opened.
  std::optional<FileId> id = std::nullopt;
  // A regular file's size when it was opened (SIZE_MAX for a FIFO).
  std::size_t size = SIZE_MAX;
};
OpenPackageFile open_package_file(const std::string& path);

// The most bytes a package file may hold (512 MiB), thousands of times what
// real ones do: a FIFO whose writer never stops, or a device, ends there.
constexpr std::size_t kMaxPackageFileBytes = std::size_t{512} << 20;

// The message for a file longer than that.
std::string file_too_long_message(const std::string& path);

// The bytes of an open package file as the reader takes them: none for a
// file that is not read; a read error ends the bytes like the file's end.
// Nothing when the file is longer than the reader reads (a FIFO whose writer
// never stops); the buffer never grows past that size.
std::optional<std::string> read_package_file_bytes(const OpenPackageFile& file);

// The bytes of the package file at path, read again: nothing unless it is a
// regular file that can be read (a FIFO's bytes are gone once read) within
// the bound.
std::optional<std::string> reread_package_file(const std::string& path);

// Reads the package file at path. Returns null when it cannot be opened
// (after reporting why, a report also kept in open_failure when given); an
// empty file is reported and gives an empty package. A file longer than
// kMaxPackageFileBytes ends the process (a fatal condition of kind
// too_large) before its last line is parsed. With a load observer
// (load_failure.h), a line that meets a fatal condition is a failure handed
// to it, and the line changes nothing.
std::unique_ptr<Package> parse_package_file(const std::string& path, ParseSwitches skip,
                                            std::string* open_failure = nullptr);

// The same into package, a record with nothing set (the loader's lives in
// the run's arena from the start, so that what a load observer keeps about
// it keeps pointing at it); false when the file cannot be opened.
bool read_package_file(Package& package, const std::string& path, ParseSwitches skip,
                       std::string* open_failure = nullptr);

// Processes one logical line of the file at path.
void parse_line(Package& package, std::string_view line, const std::string& path,
                ParseSwitches skip);

// The plain text fields; each may occur once per file.
void parse_name(Package& package, std::string_view raw, const std::string& path);
void parse_description(Package& package, std::string_view raw, const std::string& path);
void parse_version(Package& package, std::string_view raw, const std::string& path);
void parse_url(Package& package, std::string_view raw, const std::string& path);
