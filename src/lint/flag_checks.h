// quarnix-lint's checks of the flag fields (Cflags, Libs, Libs.private):
// empty fields, flags in the wrong field, -I and -L directories that are
// missing or that the author wrote although quarnix drops them as system
// directories, and -l libraries that the linker would not find.
#pragma once

#include <vector>

#include "libraries.h"
#include "line_checks.h"
#include "package.h"
#include "reader.h"

// Each check over all lines in turn: empty-flag-field,
// linker-flag-in-cflags, compiler-flag-in-libs, system-directory (only a
// directory written out, not one a variable gives), missing-directory.
// Directories are looked up under QUARNIX_SYSROOT_DIR when it is set.
void check_flags(const std::vector<ReadLine>& lines, const Package& package, FindingList& out);

// Every -l flag whose library is in none of the -L directories of the
// package and everything it requires (as quarnix would print them) nor in
// the linker's default directories, once per line; those of Libs.private
// only when static_libs is set (static archives are often not installed).
// Skipped when the compiler cannot say where the linker looks. The
// package's requirements are loaded.
void check_libraries(const std::vector<ReadLine>& lines, Package& package, bool static_libs,
                     LibrarySearch& libraries, FindingList& out);

// The -L directories that package itself gives the linker, as quarnix would
// print them (behind the sysroot), without those quarnix drops: what
// LibrarySearch searches for each package of a closure.
std::vector<std::string> own_link_dirs(const Package& package);
