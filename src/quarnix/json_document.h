// The document of the structured query (--json), from what the query found:
// the request, the errors, the packages of the closure, both link modes'
// flags, the global variables, the search path and the files read. Its
// schema is docs/JSON.md.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load_failure.h"
#include "package.h"

// The answers a failure can spoil, as bits: shared compiler flags (and
// --exists), shared linker flags, and every answer with --static.
enum LinkScope : unsigned {
  shared_cflags_scope = 1,
  shared_libs_scope = 2,
  static_scope = 4,
  every_scope = 7,
};

// What stat(2) told of a package file just before it was read: a kept
// answer holds while the file's size and time of change stay the same. A
// file changed in the second it was read (or later, by the clock) is not
// settled: a later change within that second leaves the same time.
struct FileStamp {
  bool regular = false;  // false: it cannot be looked up, or it is not a regular file
  off_t size = 0;
  time_t mtime = 0;
  bool settled = false;
  // The SHA-256 of the bytes of a regular file not settled, once the answer
  // is complete (take_stamp_digests); none where it cannot be read again.
  std::optional<std::string> digest;
};

// The stamp of the file at path as it is now.
FileStamp file_stamp(const std::string& path);

// The SHA-256 of the bytes, in lower-case hexadecimal.
std::string sha256_text(std::string_view bytes);

struct JsonAnswer {
  struct Request {
    Requirement entry;
    const Package* package = nullptr;  // null when not found
  };
  struct Error {
    LoadFailure failure;
    std::vector<std::string> chain;  // the packages whose loads led to it, outermost first
    unsigned scopes = 0;             // the LinkScope bits of the answers it spoils
  };

  std::vector<Request> query;
  bool found = false;
  std::vector<Error> errors;
  // The requested packages found, in order, and those of them that meet
  // their constraints (the packages the classic flags are of).
  std::vector<Package*> loaded;
  std::vector<Package*> result;
  std::vector<std::string> files;  // every package file read, in order, once
  std::vector<FileStamp> stamps;   // those of the files, when file_stamps is asked for
};

// The LinkScope bits that some error spoils.
unsigned failed_scopes(const JsonAnswer& answer);

// Gives each stamp that is not settled the digest of its file, read again
// now that the answer is complete; the member file_stamps writes them.
void take_stamp_digests(JsonAnswer& answer);

// The top-level members of the document, as bits, in the document's order;
// requested_packages_member is the part of packages found for the requested
// modules, shared_args_member and static_args_member the views of a link
// mode with each argument's text alone. file_stamps_member stands after
// file_sha256 and only when it is named: the whole document has no stamps.
enum JsonMember : unsigned {
  quarnix_member = 1u << 0,
  query_member = 1u << 1,
  found_member = 1u << 2,
  errors_member = 1u << 3,
  global_variables_member = 1u << 4,
  search_path_member = 1u << 5,
  files_member = 1u << 6,
  file_sha256_member = 1u << 7,
  shared_member = 1u << 8,
  static_member = 1u << 9,
  packages_member = 1u << 10,
  every_member = (1u << 11) - 1,
  requested_packages_member = 1u << 11,
  shared_args_member = 1u << 12,
  static_args_member = 1u << 13,
  file_stamps_member = 1u << 14,
  // Not a member: the answer in the form of the CMake package (cmake_answer.h).
  cmake_answer_member = 1u << 15,
};

// Calls take(view, argument) for each argument of the seven classic views
// of a link mode (--static's with private_libs), view by view in the order
// of the document's views (0 cflags, 1 cflags_I, 2 cflags_other, 3 libs,
// 4 libs_L, 5 libs_l, 6 libs_other); each argument as the document's texts
// form writes it, whatever failure spoils the view.
void for_each_view_argument(
    const JsonAnswer& answer, bool private_libs,
    const std::function<void(std::size_t view, std::string_view argument)>& take);

// The JsonMember bits a comma-separated list of member names asks for
// (--json-members): a name may stand more than once; "packages:requested"
// stands for requested_packages_member, "shared:args" and "static:args" for
// shared_args_member and static_args_member, "file_stamps" for
// file_stamps_member. Sets bad to the first item that names no member and
// gives nothing when there is one.
std::optional<unsigned> parse_json_members(std::string_view list, std::string& bad);

// The document, with its final line end: the members selected (JsonMember
// bits), in their order.
std::string json_document(const JsonAnswer& answer, unsigned members = every_member);
