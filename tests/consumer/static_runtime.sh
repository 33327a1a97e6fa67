#!/usr/bin/env bash
# STATIC IMPORTED_TARGET links the static archive of a library but the C
# toolchain's own libraries by name: spin_project links libspin.a, whose
# Libs.private asks for -lm in the directory that holds the C library's
# static archives (as a package installed to the multiarch directory does),
# and the program must link and run. A name found in the compiler's own
# library directory stays a name too; another library found in a -L
# directory is linked by its full path.
#
#   static_runtime.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs cc ar ninja
project=$1/tests/consumer/spin_project installed=$2
make_scratch

# The directories of the C library's and of the compiler's own archives.
libc_dir=$(dirname "$(realpath "$(cc -print-file-name=libm.a)")")
compiler_dir=$(dirname "$(realpath "$(cc -print-libgcc-file-name)")")
[ -e "$libc_dir/libm.a" ] || fail "no static C math library in $libc_dir"
[ -e "$compiler_dir/libgomp.so" ] || fail "no libgomp in the compiler's directory $compiler_dir"

prefix=$scratch/spin
mkdir -p "$prefix/lib/quarnix" "$prefix/other"
cc -c -O2 -o "$scratch/spin.o" "$project/spin.c"
ar rcs "$prefix/lib/libspin.a" "$scratch/spin.o"
cp "$prefix/lib/libspin.a" "$prefix/other/libspin_extra.a"
cat >"$prefix/lib/quarnix/spin.qx" <<QX
prefix=$prefix
libdir=\${prefix}/lib

Name: spin
Description: A static library that needs the C math library
Version: 1.0
Libs: -L\${libdir} -lspin
Libs.private: -L$libc_dir -L$compiler_dir -L\${prefix}/other -lm -lgomp -lspin_extra
QX

build=$scratch/build
env -i PATH="$PATH" HOME="$HOME" QUARNIX_PATH="$prefix/lib/quarnix" \
  cmake -S "$project" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$installed" >/dev/null
expect_eq "static target libraries" \
  "LIBRARIES=$prefix/lib/libspin.a;m;gomp;$prefix/other/libspin_extra.a" "$(cat "$build/results.txt")"
cmake --build "$build" >/dev/null || fail "the program did not link"
expect_eq "output of the program" "3.14159" "$("$build/app")"
