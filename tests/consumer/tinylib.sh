#!/usr/bin/env bash
# Builds the tiny C library of tests/consumer/tiny, static and shared, and
# installs it with its package file into PREFIX (the tool's own prefix, whose
# built-in search path then finds it).
#
#   tinylib.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs cc ar
tiny_dir=$1/tests/consumer/tiny prefix=$2

make_scratch
mkdir -p "$prefix/include" "$prefix/lib/quarnix"
cp "$tiny_dir/tiny.h" "$prefix/include/"
cc -c -O2 -fPIC -o "$scratch/tiny.o" "$tiny_dir/tiny.c"
ar rcs "$prefix/lib/libtiny.a" "$scratch/tiny.o"
cc -shared -o "$prefix/lib/libtiny.so" "$scratch/tiny.o" -lm
cat >"$prefix/lib/quarnix/tiny.qx" <<QX
# tiny: built by the consumer tests
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: tiny
Description: A tiny library for the consumer tests
Version: 1.2.3
Libs: -L\${libdir} -ltiny -Wl,-rpath,\${libdir}
Libs.private: -lm
Cflags: -I\${includedir} -include \${includedir}/tiny.h "-DTINY_GREETING=\"hello from tiny\""
QX
expect_eq "tiny's compiler flags" \
  "-include $prefix/include/tiny.h -DTINY_GREETING=\\\"hello\\ from\\ tiny\\\" -I$prefix/include " \
  "$(env -i "$prefix/bin/quarnix" --cflags tiny)"
