#!/usr/bin/env bash
# A CMake project uses the installed package (find_package(Quarnix),
# quarnix_check_modules with IMPORTED_TARGET, quarnix_get_variable) to build
# and run a program against tiny, once shared and once STATIC, from a copy of
# the installation in another place (the package is relocatable). Also: the
# tool's own message for a REQUIRED package that is missing, QUIET, and the
# cache that spares the tool unless the arguments or the search path change,
# the hint for a requirement without blanks around its operator, and the
# message for a CMake older than the package needs. Then the answers that
# stay up to date: one run of the tool per check (counted by a wrapper), a
# package file whose version changes or that goes away checked again at the
# next build, one changed within the second of its answer (keeping its
# size and time) checked by its digest, and the search path of the first
# configure kept for the next ones unless the environment changes it.
#
#   cmake_consumer.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs cc ninja readelf
project=$1/tests/consumer/cmake_project installed=$2
make_scratch

# The moved tool's built-in search path still names the original prefix,
# where tiny is installed.
prefix=$scratch/moved
cp -a "$installed" "$prefix"
lib=$installed/lib

# configure BUILD_DIR [CMAKE_ARGS...]: configures with a clean environment
# apart from PATH, HOME and the log of the tool's runs.
configure() {
  local dir=$1
  shift
  env -i PATH="$PATH" HOME="$HOME" QUARNIX_LOG="$scratch/log" ${QUARNIX_PATH:+QUARNIX_PATH="$QUARNIX_PATH"} \
    ${QUARNIX_LIBDIR+QUARNIX_LIBDIR="$QUARNIX_LIBDIR"} \
    cmake -S "$project" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "$@"
}

result() { sed -n "s/^$2=//p" "$1/results.txt"; }

tool_runs() { grep -c '^tiny >= 1.0$' "$scratch/log" || true; }

check_build() {
  local dir=$1
  cmake --build "$dir" >/dev/null
  expect_eq "output of the program ($dir)" "hello from tiny 5" "$("$dir/app")"
}

# Shared.
shared=$scratch/shared
output=$(configure "$shared")
expect_contains "check message" "Checking for tiny >= 1.0 - found, version 1.2.3" "$output"
case "$output" in *nosuchpackage*) fail "QUIET printed: $output" ;; esac
expect_eq Quarnix_EXECUTABLE "$prefix/bin/quarnix" "$(result "$shared" Quarnix_EXECUTABLE)"
expect_eq Quarnix_VERSION 0.28 "$(result "$shared" Quarnix_VERSION)"
expect_eq TINY_FOUND TRUE "$(result "$shared" TINY_FOUND)"
expect_eq TINY_VERSION 1.2.3 "$(result "$shared" TINY_VERSION)"
greeting='-DTINY_GREETING="hello from tiny"'
other="-include;$installed/include/tiny.h;$greeting"
expect_eq TINY_CFLAGS "$other;-I$installed/include" "$(result "$shared" TINY_CFLAGS)"
expect_eq TINY_INCLUDE_DIRS "$installed/include" "$(result "$shared" TINY_INCLUDE_DIRS)"
expect_eq TINY_CFLAGS_OTHER "$other" "$(result "$shared" TINY_CFLAGS_OTHER)"
expect_eq TINY_LDFLAGS "-L$lib;-ltiny;-Wl,-rpath,$lib" "$(result "$shared" TINY_LDFLAGS)"
expect_eq TINY_LIBRARY_DIRS "$lib" "$(result "$shared" TINY_LIBRARY_DIRS)"
expect_eq TINY_LIBRARIES tiny "$(result "$shared" TINY_LIBRARIES)"
expect_eq TINY_LDFLAGS_OTHER "-Wl,-rpath,$lib" "$(result "$shared" TINY_LDFLAGS_OTHER)"
expect_eq ABSENT_FOUND FALSE "$(result "$shared" ABSENT_FOUND)"
expect_eq ABSENT_CFLAGS "" "$(result "$shared" ABSENT_CFLAGS)"
expect_eq "quarnix_get_variable" "$lib" "$(result "$shared" tiny_libdir)"
expect_eq "quarnix_get_variable of an undefined variable" "" "$(result "$shared" no_value)"
expect_eq "target include directories" "$installed/include" \
  "$(result "$shared" INTERFACE_INCLUDE_DIRECTORIES)"
# The option and its argument stay one, whatever options other targets add.
expect_eq "target compile options" "SHELL:-include \"$installed/include/tiny.h\";$greeting" \
  "$(result "$shared" INTERFACE_COMPILE_OPTIONS)"
expect_eq "target libraries" "$lib/libtiny.so" "$(result "$shared" INTERFACE_LINK_LIBRARIES)"
expect_eq "target link options" "-Wl,-rpath,$lib" "$(result "$shared" INTERFACE_LINK_OPTIONS)"
check_build "$shared"
readelf -d "$shared/app" | grep -q 'NEEDED.*libtiny\.so' || fail "the shared program does not load libtiny.so"

# The tool runs again only when the arguments or the search path change.
runs=$(tool_runs)
[ "$runs" -gt 0 ] || fail "the tool was not run for tiny"
configure "$shared" >/dev/null
expect_eq "runs of the tool after configuring again" "$runs" "$(tool_runs)"
mkdir "$scratch/newer"
sed 's/^Version: .*/Version: 2.0/' "$installed/lib/quarnix/tiny.qx" >"$scratch/newer/tiny.qx"
QUARNIX_PATH=$scratch/newer configure "$shared" >/dev/null
[ "$(tool_runs)" -gt "$runs" ] || fail "the tool did not run again for a new QUARNIX_PATH"
expect_eq "TINY_VERSION from the new search path" 2.0 "$(result "$shared" TINY_VERSION)"

# Static: the archive, and the private libraries it needs.
static=$scratch/static
configure "$static" -DUSE_STATIC=ON >/dev/null
expect_eq "static TINY_LIBRARIES" "tiny;m" "$(result "$static" TINY_LIBRARIES)"
expect_eq "static target libraries" "$lib/libtiny.a;m" "$(result "$static" INTERFACE_LINK_LIBRARIES)"
check_build "$static"
if readelf -d "$static/app" | grep -q 'NEEDED.*libtiny'; then
  fail "the static program loads libtiny"
fi

# A REQUIRED package that is missing fails with the tool's own message.
expected_message=$(env -i "$prefix/bin/quarnix" --print-errors --exists "nosuchpackage >= 2" 2>&1 || true)
[ -n "$expected_message" ] || fail "the tool printed no message for a missing package"
if output=$(configure "$scratch/missing" -DREQUIRE_MISSING=ON 2>&1); then
  fail "configuring with a missing REQUIRED package succeeded"
fi
# CMake indents each line of the message.
while IFS= read -r line; do
  expect_contains "message for a missing REQUIRED package" "$line" "$output"
done <<<"$expected_message"

# A requirement without blanks around its operator names a package that does
# not exist; the message says how to write it.
if output=$(configure "$scratch/no-blanks" -DREQUIRE_WITHOUT_BLANKS=ON 2>&1); then
  fail "configuring with 'tiny>=1.0' succeeded"
fi
expect_contains "hint for a requirement without blanks" \
  "  'tiny>=1.0': a requirement needs blanks around its operator, as in 'tiny >= 1.0'" "$output"

# A CMake older than the package needs is told so.
if output=$(configure "$scratch/old-cmake" -DPRETEND_CMAKE_VERSION=3.24.3 2>&1); then
  fail "configuring as CMake 3.24.3 succeeded"
fi
expect_contains "message for an old CMake" \
  "The Quarnix CMake package needs CMake 3.25 or newer; this is CMake 3.24.3." "$output"

# One run of the tool per check, counted by a wrapper that logs each run:
# TINY and ABSENT; quarnix_get_variable reads TINY's answer.
wrapper=$scratch/counting-quarnix
printf '#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' "$scratch/runs" "$prefix/bin/quarnix" >"$wrapper"
chmod +x "$wrapper"
runs_for() { grep -c -- "$1" "$scratch/runs" 2>/dev/null || true; }
: >"$scratch/runs"
counted=$scratch/counted
configure "$counted" -DQuarnix_EXECUTABLE="$wrapper" >/dev/null
expect_eq "tool runs of a first configure" 2 "$(wc -l <"$scratch/runs")"
expect_eq "runs for TINY" 1 "$(runs_for 'tiny >= 1.0')"
expect_eq "TINY_LDFLAGS with one run" "-L$lib;-ltiny;-Wl,-rpath,$lib" "$(result "$counted" TINY_LDFLAGS)"
expect_eq "quarnix_get_variable from the answer" "$lib" "$(result "$counted" tiny_libdir)"
expect_eq "an undefined variable from the answer" "" "$(result "$counted" no_value)"

# The package file of the check, in a search path of its own (QUARNIX_LIBDIR
# empty: nothing else is searched).
watched=$scratch/watched
mkdir "$watched"
sed 's/^Version: .*/Version: 1.5/' "$installed/lib/quarnix/tiny.qx" >"$watched/tiny.qx"
build_clean() { env -i PATH="$PATH" HOME="$HOME" cmake --build "$1"; }
follow=$scratch/follow
QUARNIX_PATH=$watched QUARNIX_LIBDIR= configure "$follow" -DQuarnix_EXECUTABLE="$wrapper" >/dev/null
expect_eq "TINY_VERSION from the watched file" 1.5 "$(result "$follow" TINY_VERSION)"
expect_eq "QUARNIX_PATH kept in the cache" "QUARNIX_PATH:STRING=$watched" \
  "$(grep '^QUARNIX_PATH:' "$follow/CMakeCache.txt")"
check_build "$follow"

# A configure from a shell without the search path gives the same answer,
# from the cache, without running the tool for TINY.
before=$(runs_for 'tiny >= 1.0')
configure "$follow" >/dev/null
expect_eq "TINY_VERSION without QUARNIX_PATH in the environment" 1.5 "$(result "$follow" TINY_VERSION)"
expect_eq "runs for TINY configuring again" "$before" "$(runs_for 'tiny >= 1.0')"

# A new version of the file: the next build configures again and sees it,
# searching what the cache keeps.
sed -i 's/^Version: .*/Version: 1.6/' "$watched/tiny.qx"
# The file system's clock moves in ticks: an edit in the tick of the last
# configure would look no newer than build.ninja, and the build would not
# configure again.
while [ ! "$watched/tiny.qx" -nt "$follow/build.ninja" ]; do
  sleep 0.1
  touch "$watched/tiny.qx"
done
build_clean "$follow" >/dev/null
expect_eq "TINY_VERSION after the file changed" 1.6 "$(result "$follow" TINY_VERSION)"
[ "$(runs_for 'tiny >= 1.0')" -gt "$before" ] || fail "the check did not run again for a changed file"

# A change that keeps the file's size and time of change (as one within the
# second of the answer does): a file whose time is not behind the answer's
# second (here: ahead of the clock) is checked by its digest. Unchanged, the
# check stays; changed, it runs again.
ahead=$(($(date +%s) + 3600))
sed -i 's/^Version: .*/Version: 1.7/' "$watched/tiny.qx"
touch -d "@$ahead" "$watched/tiny.qx"
configure "$follow" >/dev/null
expect_eq "TINY_VERSION from a file ahead of the clock" 1.7 "$(result "$follow" TINY_VERSION)"
before=$(runs_for 'tiny >= 1.0')
configure "$follow" >/dev/null
expect_eq "runs for TINY with a file ahead of the clock unchanged" "$before" "$(runs_for 'tiny >= 1.0')"
sed -i 's/^Version: .*/Version: 1.8/' "$watched/tiny.qx"
touch -d "@$ahead" "$watched/tiny.qx"
configure "$follow" >/dev/null
expect_eq "TINY_VERSION after a change of the same size and time" 1.8 "$(result "$follow" TINY_VERSION)"
touch -d "@$(($(date +%s) - 10))" "$watched/tiny.qx"

# A value in the environment wins and runs the check again.
other=$scratch/other
mkdir "$other"
sed 's/^Version: .*/Version: 3.0/' "$installed/lib/quarnix/tiny.qx" >"$other/tiny.qx"
before=$(runs_for 'tiny >= 1.0')
QUARNIX_PATH=$other configure "$follow" >/dev/null
expect_eq "TINY_VERSION from the search path of the environment" 3.0 "$(result "$follow" TINY_VERSION)"
[ "$(runs_for 'tiny >= 1.0')" -gt "$before" ] || fail "the check did not run again for a new QUARNIX_PATH"
expect_eq "QUARNIX_PATH kept anew" "QUARNIX_PATH:STRING=$other" \
  "$(grep '^QUARNIX_PATH:' "$follow/CMakeCache.txt")"

# Once its file is removed, the next build configures again and the
# REQUIRED check fails.
rm "$other/tiny.qx"
if output=$(build_clean "$follow" 2>&1); then
  fail "the build succeeded after the package file was removed"
fi
expect_contains "message once the file is gone" "No package 'tiny' found" "$output"

# A tool without --json (an older one, named by Quarnix_EXECUTABLE) is asked
# one question per run, with the same results.
older=$scratch/older-quarnix
printf '#!/bin/sh\ncase " $* " in *" --json "*) echo "Unknown option --json" >&2; exit 1 ;; esac\nexec "%s" "$@"\n' \
  "$prefix/bin/quarnix" >"$older"
chmod +x "$older"
configure "$scratch/older" -DQuarnix_EXECUTABLE="$older" >/dev/null
for name in TINY_FOUND TINY_VERSION TINY_CFLAGS TINY_INCLUDE_DIRS TINY_CFLAGS_OTHER TINY_LDFLAGS \
  TINY_LIBRARY_DIRS TINY_LIBRARIES TINY_LDFLAGS_OTHER ABSENT_FOUND ABSENT_CFLAGS tiny_libdir no_value; do
  expect_eq "$name from a tool without --json" "$(result "$counted" "$name")" \
    "$(result "$scratch/older" "$name")"
done

# Flags and a variable the shell and CMake's lists make much of (blanks,
# quotes, backslashes, ';', '[', ']', bytes that are not UTF-8, a flag of two
# words, an empty word) give the same results from --json as from one
# question per run.
odd=$scratch/odd
mkdir "$odd"
printf '%s\n' 'odd_value=a;b [c] \\d' 'Name: odd' 'Version: 1.0' 'Description: odd flags' \
  "Cflags: -I'/with space' \"-DQ=\\\"q\\\"\" -DS=a\\;b -DB=[x] -DU="$'\xe9\xc3\xa9'" -idirafter /after" \
  "Libs: -L/l\\ dir -lodd -framework 'Core Kit' -framework '' -Wl,-rpath,/r\\\\s" \
  'Libs.private: -lodd_extra' >"$odd/odd.qx"
# The same document on one line, in a layout the module cannot cut: it
# reads every string through CMake's JSON reader instead. (A tool without
# --cmake-answer, which the module asks with --json.)
one_line=$scratch/one-line-quarnix
printf '#!/bin/sh\ncase " $* " in *" --cmake-answer "*) echo "Unknown option --cmake-answer" >&2; exit 1 ;; esac\n"%s" "$@" >"%s.out"\nstatus=$?\ntr -d "\\n" <"%s.out"\nexit $status\n' \
  "$prefix/bin/quarnix" "$scratch/one-line" "$scratch/one-line" >"$one_line"
chmod +x "$one_line"
# A tool without --cmake-answer, asked with --json in the tool's own layout.
json_only=$scratch/json-only-quarnix
printf '#!/bin/sh\ncase " $* " in *" --cmake-answer "*) echo "Unknown option --cmake-answer" >&2; exit 1 ;; esac\nexec "%s" "$@"\n' \
  "$prefix/bin/quarnix" >"$json_only"
chmod +x "$json_only"
for tool in "$prefix/bin/quarnix" "$older" "$one_line"; do
  dir=$scratch/odd-$(basename "$tool")
  QUARNIX_PATH=$odd configure "$dir" -DQuarnix_EXECUTABLE="$tool" -DODD_MODULE=odd >/dev/null
done
expect_eq "ODD_FOUND" TRUE "$(result "$scratch/odd-quarnix" ODD_FOUND)"
odd_results() { grep -a '^odd_\|^ODD_' "$scratch/odd-$1/results.txt"; }
expect_eq "the results of odd flags from --json" "$(odd_results older-quarnix)" "$(odd_results quarnix)"
expect_eq "the results of odd flags from a document on one line" "$(odd_results older-quarnix)" \
  "$(odd_results one-line-quarnix)"

# Brackets alone in the flags, which the module's own cut of the document
# takes, and ';' and an empty word without escapes, which its cut with
# stand-ins takes, give the same results as one question per run.
printf '%s\n' 'odd_value=[v]' 'Name: brackets' 'Version: 1.0' 'Description: brackets' \
  'Cflags: -DB=[x] -I/i[1] -DC=]' 'Libs: -L/l[2] -lb[3] -Wl,[' >"$odd/brackets.qx"
printf '%s\n' 'odd_value=a;b' 'Name: semicolons' 'Version: 1.0' 'Description: semicolons' \
  'Cflags: -DS=a\;b -I/i -DB=[x]' "Libs: -L/l -lz -framework ''" >"$odd/semicolons.qx"
cut_results() { grep -a '^odd_\|^ODD_' "$scratch/$1/results.txt"; }
for module in brackets semicolons; do
  for tool in "$prefix/bin/quarnix" "$older"; do
    dir=$scratch/$module-$(basename "$tool")
    QUARNIX_PATH=$odd configure "$dir" -DQuarnix_EXECUTABLE="$tool" -DODD_MODULE=$module >/dev/null
  done
  expect_eq "the results of $module from --json" "$(cut_results "$module-older-quarnix")" \
    "$(cut_results "$module-quarnix")"
done
expect_contains "ODD_INCLUDE_DIRS of brackets" "ODD_INCLUDE_DIRS=/i[1]" \
  "$(cut_results brackets-quarnix)"
expect_contains "ODD_CFLAGS of semicolons" 'ODD_CFLAGS=-DS=a\;b;-DB=[x];-I/i' \
  "$(cut_results semicolons-quarnix)"

# Every result of a check, found or not (a module that is missing, one whose
# version does not meet the constraint), the same from --cmake-answer, from
# --json and from one question per run.
for module in odd brackets semicolons nosuchpackage 'odd >= 9'; do
  for tool in "$prefix/bin/quarnix" "$older" "$json_only"; do
    dir=$scratch/every-$(basename "$tool")
    rm -rf "$dir"
    QUARNIX_PATH=$odd configure "$dir" -DQuarnix_EXECUTABLE="$tool" -DODD_MODULE="$module" >/dev/null
  done
  expect_eq "the results of $module from --cmake-answer" "$(cut_results every-older-quarnix)" \
    "$(cut_results every-quarnix)"
  expect_eq "the results of $module from --json" "$(cut_results every-older-quarnix)" \
    "$(cut_results every-json-only-quarnix)"
done
expect_contains "ODD_FOUND of a version that does not meet the constraint" "ODD_FOUND=FALSE" \
  "$(cut_results every-quarnix)"
