// Arbitrary text as a requirement list. The first byte chooses whether the
// list belongs to a package (a field) or to the command line. The pieces
// of the split always put the text back together; parsing gives one entry a
// piece, each with a name and with a version exactly when it has an
// operator, or ends in a fatal message naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ascii.h"
#include "diagnostics.h"
#include "fuzz_support.h"
#include "module_list.h"
#include "package.h"

namespace {

bool has_separator(std::string_view text) {
  for (char c : text) {
    if (c == ',' || is_space(c)) return true;
  }
  return false;
}

void check_split(std::string_view text, const std::vector<std::string>& pieces) {
  std::string joined;
  for (const std::string& piece : pieces) {
    fuzz::require(!piece.empty(), "a piece is never empty");
    joined += piece;
  }
  fuzz::require(joined == text, "the pieces make up the text");
}

void check_entries(const std::vector<Requirement>& entries, std::size_t piece_count,
                   const Package* owner) {
  fuzz::require(entries.size() == piece_count, "one entry a piece");
  for (const Requirement& entry : entries) {
    fuzz::require(!entry.name.empty(), "an entry has a name");
    fuzz::require(entry.name.view().find_first_of(" \t\n\v\f\r") == std::string_view::npos,
                  "a name holds no whitespace");
    fuzz::require(entry.owner == owner, "an entry belongs to the list's owner");
    fuzz::require((entry.comparison == CMP_ANY) == !entry.version,
                  "an entry has a version exactly when it has an operator");
    fuzz::require(!entry.version || (!entry.version->empty() && !has_separator(*entry.version)),
                  "a version is one word");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_quiet_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  bool owned = (input.byte() & 1) != 0;
  std::string_view text = input.rest();
  Package package;
  Package* owner = owned ? &package : nullptr;
  const std::string path = owned ? "/lib/quarnix/p.qx" : "(command line arguments)";
  std::vector<std::string> pieces = split_module_list(text);
  check_split(text, pieces);
  ScopedFatalThrow fatal_throws;
  try {
    check_entries(parse_module_list(owner, text, path), pieces.size(), owner);
  } catch (const FatalError& error) {
    fuzz::require_clear_message(error.what());
    fuzz::require(std::string(error.what()).find("'" + path + "'") != std::string::npos,
                  "the message names the file");
  }
  fuzz::release_run_memory();
  return 0;
}
