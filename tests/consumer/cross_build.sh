#!/usr/bin/env bash
# A real cross build for aarch64 with Debian's cross compiler, each program
# run under qemu. tiny is built for aarch64 and installed with its package
# file into a scratch sysroot (/usr/local inside it); the build machine's
# own tiny.qx (the consumer installation's, for x86) stays in the built-in
# search path, and must never be used: its greeting differs, its library
# would not link, and no cross run may even scan its directory.
#
# Built three ways: by hand with aarch64-linux-gnu-quarnix (the link the
# install puts in place), through CMake with a toolchain file
# (quarnix_check_modules with IMPORTED_TARGET, CMAKE_SYSROOT as the sysroot),
# and through Autoconf with --host=aarch64-linux-gnu and a target file
# installed for the tool (the paths mode of the sysroot).
#
#   cross_build.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs aarch64-linux-gnu-gcc aarch64-linux-gnu-ar qemu-aarch64 cmake ninja \
  autoreconf aclocal automake make readelf
source_dir=$1 prefix=$2
triplet=aarch64-linux-gnu
cross_libc=/usr/$triplet
[ -e "$cross_libc/include/stdio.h" ] || { echo "SKIP: libc6-dev-arm64-cross is not installed"; exit "$SKIP"; }
tiny_dir=$source_dir/tests/consumer/tiny
make_scratch
target_file=$prefix/etc/quarnix/targets/$triplet.target
trap 'rm -rf "$scratch" "$target_file"' EXIT

# The sysroot: the cross C library where a sysroot has it (links to
# Debian's cross libc), tiny in /usr/local.
sysroot=$scratch/sysroot
mkdir -p "$sysroot/usr/lib" "$sysroot/usr/local/include/tiny-extra" "$sysroot/usr/local/lib/$triplet/quarnix"
ln -s "$cross_libc/lib" "$sysroot/lib"
ln -s "$cross_libc/lib" "$sysroot/usr/lib/$triplet"
ln -s "$cross_libc/include" "$sysroot/usr/include"
ln -s "$cross_libc" "$sysroot/usr/$triplet"  # the C library's linker script names it
libdir=$sysroot/usr/local/lib/$triplet
cp "$tiny_dir/tiny.h" "$sysroot/usr/local/include/"
aarch64-linux-gnu-gcc -c -O2 -fPIC -o "$scratch/tiny.o" "$tiny_dir/tiny.c"
aarch64-linux-gnu-ar rcs "$libdir/libtiny.a" "$scratch/tiny.o"
aarch64-linux-gnu-gcc -shared -o "$libdir/libtiny.so" "$scratch/tiny.o" -lm
cat >"$libdir/quarnix/tiny.qx" <<'QX'
# tiny for aarch64, as the target machine sees it
prefix=/usr/local
libdir=${prefix}/lib/aarch64-linux-gnu
includedir=${prefix}/include

Name: tiny
Description: A tiny library for the cross build test
Version: 1.2.3
Libs: -L${libdir} -ltiny -Wl,-rpath,${libdir}
Libs.private: -lm
Cflags: -I${includedir} -isystem ${includedir}/tiny-extra "-DTINY_GREETING=\"hello from aarch64 tiny\""
QX

tool=$prefix/bin/quarnix
cross_tool=$prefix/bin/$triplet-quarnix
[ -L "$cross_tool" ] || fail "$cross_tool is not a link"
native_dir=$(env -i "$tool" --variable=qx_path quarnix | cut -d: -f1)
expect_contains "the build machine's own tiny" "-I$prefix/include" "$(env -i "$tool" --cflags tiny)"

# check_program WHAT PROGRAM: an aarch64 program that prints the sysroot's
# greeting under qemu, its libraries (libtiny's rpath included) looked up in
# the sysroot.
check_program() {
  readelf -h "$2" | grep -q 'Machine:.*AArch64' || fail "$1: $2 is not an aarch64 program"
  expect_eq "$1: output under qemu" "hello from aarch64 tiny 5" "$(qemu-aarch64 -L "$sysroot" "$2")"
}

# never_native WHAT OUTPUT: nothing of the build machine's tiny.
never_native() {
  case "$2" in *"$prefix/include"* | *"$prefix/lib"*) fail "$1 used the build machine's tiny: $2" ;; esac
}

# By hand: the sysroot in the environment, no target file; the built-in
# layout of the target lies inside the sysroot.
run_cross() { env -i QUARNIX_SYSROOT_DIR="$sysroot" "$cross_tool" "$@"; }
cflags=$(run_cross --cflags tiny)
libs=$(run_cross --libs tiny)
greeting='-DTINY_GREETING=\"hello\ from\ aarch64\ tiny\"'
# The classic sysroot mode: only -I and -L take the sysroot.
expect_eq "cross compiler flags" "-isystem /usr/local/include/tiny-extra $greeting -I$sysroot/usr/local/include " "$cflags"
expect_eq "cross linker flags" "-L$libdir -ltiny -Wl,-rpath,/usr/local/lib/$triplet " "$libs"
expect_eq "the target's search path" \
  "$sysroot/usr/local/lib/$triplet/quarnix:$sysroot/usr/local/share/quarnix:$sysroot/usr/lib/$triplet/quarnix:$sysroot/usr/share/quarnix" \
  "$(run_cross --variable=qx_path quarnix)"
trace=$(run_cross --debug --exists tiny 2>&1)
case "$trace" in *"'$native_dir'"*) fail "a cross run scanned the build machine's $native_dir" ;; esac
expect_eq "the same with --target" "$cflags" \
  "$(env -i QUARNIX_SYSROOT_DIR="$sysroot" "$tool" --target=aarch64-unknown-linux-gnu --cflags tiny)"
mkdir "$scratch/hand"
# shellcheck disable=SC2086 # the flags are words for the shell
eval "aarch64-linux-gnu-gcc $cflags -o '$scratch/hand/app' '$tiny_dir/app.c' $libs"
check_program "by hand" "$scratch/hand/app"

# CMake: the target from the toolchain's library architecture, the sysroot
# from CMAKE_SYSROOT.
cmake_build=$scratch/cmake
env -i PATH="$PATH" HOME="$HOME" cmake -S "$source_dir/tests/consumer/cross_project" -B "$cmake_build" \
  -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/tests/consumer/cross_project/toolchain.cmake" \
  -DSYSROOT="$sysroot" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake.log" 2>&1 ||
  fail "configuring the cross project failed: $(cat "$scratch/cmake.log")"
result() { sed -n "s/^$1=//p" "$cmake_build/results.txt"; }
expect_eq "CMAKE_LIBRARY_ARCHITECTURE" "$triplet" "$(result CMAKE_LIBRARY_ARCHITECTURE)"
expect_eq "TINY_VERSION" 1.2.3 "$(result TINY_VERSION)"
expect_eq "TINY_LDFLAGS" "-L$libdir;-ltiny;-Wl,-rpath,/usr/local/lib/$triplet" "$(result TINY_LDFLAGS)"
expect_eq "target libraries" "$libdir/libtiny.so" "$(result INTERFACE_LINK_LIBRARIES)"
expect_eq "quarnix_get_variable" "/usr/local/lib/$triplet" "$(result tiny_libdir)"
expect_contains "the target's search path" "$sysroot/usr/local/lib/$triplet/quarnix" "$(result qx_path)"
never_native "CMake" "$(cat "$cmake_build/results.txt")"
cmake --build "$cmake_build" >/dev/null || fail "building the cross project failed"
check_program "CMake" "$cmake_build/app"

# Autoconf: a target file installed for the tool names the sysroot, with
# the paths mode; configure --host finds aarch64-linux-gnu-quarnix first.
mkdir -p "$(dirname "$target_file")"
cat >"$target_file" <<TARGET
sysroot=$sysroot
Sysroot: \${sysroot}
Path: \${sysroot}/usr/local/lib/$triplet/quarnix
SysrootMode: paths
TARGET
# The paths mode: the -isystem directory takes the sysroot too.
paths_cflags="-isystem $sysroot/usr/local/include/tiny-extra $greeting -I$sysroot/usr/local/include "
expect_eq "cross compiler flags from the target file" "$paths_cflags" "$(env -i "$cross_tool" --cflags tiny)"
expect_eq "cross linker flags from the target file" "$libs" "$(env -i "$cross_tool" --libs tiny)"
project=$scratch/project
autoconf_project "$source_dir" "$project"
mkdir "$scratch/autoconf"
output=$(cd "$scratch/autoconf" && run_clean "$project/configure" --host=$triplet 2>&1) ||
  fail "configure --host=$triplet failed: $output"
expect_contains "tool found" "checking for $triplet-quarnix... $cross_tool" "$output"
makefile_value() { sed -n "s/^$1 = //p" "$scratch/autoconf/Makefile"; }
expect_eq "TINY_CFLAGS" "$paths_cflags" "$(makefile_value TINY_CFLAGS)"
expect_eq "TINY_LIBS" "$libs" "$(makefile_value TINY_LIBS)"
run_clean make -C "$scratch/autoconf" >/dev/null || fail "make failed"
check_program "Autoconf" "$scratch/autoconf/app"

# Where only the plain quarnix is on the PATH, configure runs it for the host.
mkdir "$scratch/plain-bin" "$scratch/plain"
ln -s "$tool" "$scratch/plain-bin/quarnix"
output=$(cd "$scratch/plain" && env -i PATH="$scratch/plain-bin:/usr/bin:/bin" HOME="$scratch" \
  "$project/configure" --host=$triplet 2>&1) || fail "configure with the plain quarnix failed: $output"
expect_contains "the plain tool for the host" \
  "checking whether $scratch/plain-bin/quarnix --target=$triplet is at least version 0.28... yes" "$output"
expect_eq "TINY_CFLAGS from the plain tool" "$paths_cflags" \
  "$(sed -n 's/^TINY_CFLAGS = //p' "$scratch/plain/Makefile")"
echo "cross builds checked"
