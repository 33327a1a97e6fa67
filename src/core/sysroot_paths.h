// The sysroot's "paths" mode: the sysroot goes in front of the directory of
// every flag that names one, in every form a compiler or linker takes it:
//
//   -IDIR -LDIR -FDIR -isystemDIR -idirafterDIR -iquoteDIR   (joined)
//   -I DIR  -L DIR  -F DIR  -isystem DIR  -idirafter DIR  -iquote DIR
//
// (the separate forms as two flags, or as the one flag "-idirafter DIR" the
// flag field parser makes of that pair). Only absolute directories take it
// ("-Irel" and GCC's "-I=/dir" stay), never twice (a directory already
// inside the sysroot stays as it is), and only for packages whose file lies
// inside the sysroot: a package file elsewhere names directories of the
// machine it is on.
#pragma once

#include <string_view>

#include "package.h"

// Whether path is root or lies below it, compared as text at '/'
// boundaries; trailing slashes of root do not count, and an empty root or
// "/" holds every absolute path.
bool path_is_inside(std::string_view path, std::string_view root);

// Puts sysroot in front of the directory of every path flag of flags
// (texts escaped for the shell, as the flag fields hold them; the sysroot is
// escaped the same way). A sysroot that is empty or "/" changes nothing.
void put_sysroot_in_paths(ArenaList<Flag>& flags, std::string_view sysroot);

// put_sysroot_in_paths over the package's cflags and libs when its file lies
// inside sysroot; returns whether it did.
bool put_sysroot_in_package_paths(Package& package, std::string_view sysroot);
