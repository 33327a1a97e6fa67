#!/usr/bin/env bash
# An Autoconf/Automake project uses the installed quarnix.m4 to configure,
# build and run a program against tiny; a missing package stops configure
# with the tool's own message and the hint; TINY_CFLAGS and TINY_LIBS given
# to configure take the place of the tool. autoreconf stops when aclocal
# does not find quarnix.m4 (the project forbids the names as the README
# says) and at a misspelt macro (the file forbids them itself).
#
#   autoconf_consumer.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs autoreconf aclocal automake make cc
source_dir=$1 prefix=$2
make_scratch

project=$scratch/project
autoconf_project "$source_dir" "$project"

# autoreconf_fails DIR [VARIABLE=VALUE...]: the output of autoreconf in DIR,
# which must fail.
autoreconf_fails() {
  local dir=$1 output
  shift
  if output=$(cd "$dir" && run_clean "$@" autoreconf -i 2>&1); then
    fail "autoreconf succeeded in $dir"
  fi
  printf '%s' "$output"
}

# Without the macro file (and with no system directory of macros that could
# hold an installed one).
cp -r "$source_dir/tests/consumer/autoconf_project" "$scratch/no-macros"
mkdir "$scratch/no-acdir"
output=$(autoreconf_fails "$scratch/no-macros" ACLOCAL="aclocal --system-acdir=$scratch/no-acdir")
expect_contains "autoreconf without quarnix.m4" \
  "configure.ac:9: error: possibly undefined macro: QUARNIX_CHECK_MODULES" "$output"

# A misspelt macro, in a project that does not forbid the names itself.
cp -r "$source_dir/tests/consumer/autoconf_project" "$scratch/misspelt"
sed -i -e '/^m4_pattern_forbid/d' -e 's/^QUARNIX_CHECK_MODVERSION(/QUARNIX_CHECK_MODVERSOIN(/' \
  "$scratch/misspelt/configure.ac"
output=$(autoreconf_fails "$scratch/misspelt" ACLOCAL_PATH="$prefix/share/aclocal")
expect_contains "autoreconf with a misspelt macro" \
  "possibly undefined macro: QUARNIX_CHECK_MODVERSOIN" "$output"

# configure_in DIR [ARGS...]: configures the project out of tree in DIR;
# variables are given on the command line (NAME=VALUE).
configure_in() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && run_clean "$project/configure" "$@")
}

build=$scratch/build
output=$(configure_in "$build" 2>&1) || fail "configure failed: $output"
expect_contains "tool found" "checking for quarnix... $prefix/bin/quarnix" "$output"
expect_contains "version check" "checking whether $prefix/bin/quarnix is at least version 0.28... yes" "$output"
expect_contains "module check" "checking for TINY (tiny >= 1.0)... yes" "$output"
expect_contains "other results" \
  "results: version=1.2.3 exists=yes absent=no/no" "$output"
expect_eq "TINY_CFLAGS" "-include $prefix/include/tiny.h -DTINY_GREETING=\\\"hello\\ from\\ tiny\\\" -I$prefix/include " \
  "$(sed -n 's/^TINY_CFLAGS = //p' "$build/Makefile")"
expect_eq "TINY_LIBS" "-L$prefix/lib -ltiny -Wl,-rpath,$prefix/lib " \
  "$(sed -n 's/^TINY_LIBS = //p' "$build/Makefile")"
run_clean make -C "$build" >/dev/null || fail "make failed"
expect_eq "output of the program" "hello from tiny 5" "$("$build/app")"

# A package the tool cannot find stops configure with its message.
mkdir "$scratch/empty"
tool_message=$(run_clean QUARNIX_LIBDIR="$scratch/empty" quarnix --print-errors --exists "tiny >= 1.0" 2>&1 || true)
if output=$(configure_in "$scratch/missing" QUARNIX_LIBDIR="$scratch/empty" 2>&1); then
  fail "configure succeeded without tiny"
fi
expect_contains "error for a missing package" \
  "configure: error: the requirements of TINY were not met: tiny >= 1.0

$tool_message

If the packages are installed in a place quarnix does not search, add the
directory that holds their .qx files to QUARNIX_PATH. Or give TINY_CFLAGS
and TINY_LIBS to configure, which then uses them instead of asking quarnix." "$output"

# Flags given to configure are used as they are, without the tool.
override=$scratch/override
output=$(configure_in "$override" QUARNIX_LIBDIR="$scratch/empty" \
  TINY_CFLAGS="-I$prefix/include -DTINY_GREETING=\\\"given\\\"" \
  TINY_LIBS="-L$prefix/lib -ltiny -Wl,-rpath,$prefix/lib" 2>&1) ||
  fail "configure failed with TINY_CFLAGS and TINY_LIBS given: $output"
expect_contains "module check with given flags" "checking for TINY (tiny >= 1.0)... yes" "$output"
run_clean make -C "$override" >/dev/null || fail "make failed with the given flags"
expect_eq "output of the program built with the given flags" "given 5" "$("$override/app")"
