// The records every part of the tool passes around: a loaded package, one
// entry of a requirement list, one compiler or linker flag, and the two small
// enumerations that classify them. A run may load a million packages, so the
// records are small: their texts are Texts and their lists ArenaLists, one
// pointer each into the run's arena, where a loaded package itself lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "arena_list.h"
#include "file_identity.h"
#include "string_table.h"
#include "text.h"

// One flag kind per bit; a request for output combines several.
enum FlagKind : std::uint8_t {
  LIBS_l = 1,        // -l: a library to link
  LIBS_L = 2,        // -L: a library directory
  LIBS_OTHER = 4,    // any other linker flag
  CFLAGS_I = 8,      // -I: an include directory
  CFLAGS_OTHER = 16  // any other compiler or preprocessor flag
};

constexpr std::uint8_t LIBS_ANY = LIBS_l | LIBS_L | LIBS_OTHER;  // 7
constexpr std::uint8_t CFLAGS_ANY = CFLAGS_I | CFLAGS_OTHER;     // 24

// The version operator of a requirement.
enum Comparison : std::int32_t {
  CMP_LT = 0,
  CMP_GT = 1,
  CMP_LE = 2,
  CMP_GE = 3,
  CMP_EQ = 4,
  CMP_NE = 5,
  CMP_ANY = 6  // no operator and no version
};

struct Package;

// One entry of Requires, Requires.private, Conflicts or of the package list
// given on the command line.
struct Requirement {
  Text name;  // package name or file name, as written
  Comparison comparison = CMP_ANY;
  OptionalText version;      // absent exactly with CMP_ANY
  Package* owner = nullptr;  // the declaring package; none on the command line
};

// One flag, already escaped for a POSIX shell. Sixteen bytes: the kind and
// the mark share the word before the text.
struct Flag {
  Flag(FlagKind kind, const Text& text, bool from_libs_private = false)
      : kind(kind), from_libs_private(from_libs_private), text(text) {}

  FlagKind kind;
  bool from_libs_private;  // given in Libs.private rather than Libs
  Text text;
};

// What the trace of the conflict check under --debug has learnt about one
// package's closure over requires_private, so that the check of a package
// whose closure holds no cycle costs its requirements only (closure.cpp
// keeps them). Four bytes, which fit the padding at the end of a package.
struct CycleNotes {
  std::uint32_t checked : 1 = 0;     // its own trace has been written
  std::uint32_t relied_on : 1 = 0;   // a closure found acyclic met it unchecked
  std::uint32_t acyclic_in : 30 = 0;  // 0: not known to be acyclic; 1: for good; else: in that epoch
};

// One loaded package file, or the tool's own virtual package. Packages are
// owned by the registry and never freed; the pointer lists below borrow.
struct Package {
  Text key;  // name in the cache of loaded packages
  OptionalText name;
  OptionalText version;
  OptionalText description;
  OptionalText url;
  OptionalText qxfiledir;         // directory of the package file
  // The package file it was read from, kept while a load observer (the
  // structured query) takes failures, which name it; else empty, as for the
  // virtual package.
  Text path;
  std::optional<FileId> file;     // the package file, from its open

  ArenaList<Requirement> requires_specs;
  // One loaded package per requires_specs entry ("requires" is a C++ keyword).
  ArenaList<Package*> requires_;
  ArenaList<Requirement> requires_private_specs;
  // Loaded private requirements in field order, then every entry of requires_.
  ArenaList<Package*> requires_private;

  // Whether entry is one of requires_specs (rather than of
  // requires_private_specs).
  bool is_public_requirement(const Requirement& entry) const {
    return !requires_specs.empty() && &entry >= &requires_specs.front() &&
           &entry <= &requires_specs.back();
  }

  ArenaList<Flag> libs;    // Libs and Libs.private, in file order
  ArenaList<Flag> cflags;  // Cflags, in file order
  // The -I and -L flags verification removed as naming system directories.
  ArenaList<Flag> dropped_flags;

  // Variables the file defines, already expanded; absent until the first,
  // and dropped after the read when the run prints none (see ParseSwitches).
  std::unique_ptr<StringTable> variables;

  ArenaList<Requirement> conflicts;

  int path_position = 0;  // position of the search directory; 0 if none
  std::uint8_t libs_field_count = 0;
  std::uint8_t libs_private_field_count = 0;
  bool cflags_given = false;       // a Cflags field gave a flag, kept or not
  bool uninstalled = false;        // loaded from a file whose path holds "uninstalled.qx"
  bool in_requires_chain = false;  // set while a dependency walk expands it
  // Scratch mark of the closure walks that meet each package once (whether
  // the walk has entered it, and finished it); 0 outside such a walk.
  std::uint8_t walk_mark = 0;
  CycleNotes cycle_notes;
};
