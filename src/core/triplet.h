// Names of targets, the machines a cross build is for.
//
// A target is named by a GNU-style triplet, ARCH-VENDOR-OS or ARCH-OS-ENV
// and their shorter or longer kin: two to four fields joined by '-', each
// made of letters, digits, '_' and '.', the first starting with a letter
// ("aarch64-linux-gnu", "x86_64-unknown-linux-gnu", "wasm32-wasi"). The
// vendor fields "unknown" and "pc" carry nothing, so GNU's and Rust's
// spellings of one machine name one target: the normal form drops them
// ("aarch64-unknown-linux-gnu" is "aarch64-linux-gnu").
//
// A target described by a file of its own may have any name that is safe
// as a file name ("myboard"); only a name of triplet form gets the built-in
// layout when no file describes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether name has the triplet form above.
bool is_triplet(std::string_view name);

// The normal form of a triplet: the second of three or four fields dropped
// when it is "unknown" or "pc". Nothing when name is not of triplet form.
std::optional<std::string> normalize_triplet(std::string_view name);

// Whether name can name a target file: not empty, letters, digits and
// "_.+-" only, not starting with '.' or '-' (so no path, and no hidden or
// option-like name).
bool is_target_name(std::string_view name);

// The name a target is known by: the normal form of a triplet, any other
// target name as it is; nothing for a name that can name no target.
std::optional<std::string> canonical_target_name(std::string_view name);

// The target a program name selects: for "TRIPLET-quarnix" (a directory in
// front is ignored), the triplet in its normal form. Nothing for "quarnix"
// and for any name whose front is no triplet, so that an unrelated name
// such as "my-quarnix" runs as the plain tool.
std::optional<std::string> target_of_program_name(std::string_view program,
                                                  std::string_view tool = "quarnix");
