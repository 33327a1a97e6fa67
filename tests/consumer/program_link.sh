#!/usr/bin/env bash
# How the built programs link, as the build chose: a static link has no
# program interpreter and loads no shared library; otherwise the programs
# load GLib and the C library but carry the C++ runtime in themselves (the
# sanitizer build excepted, whose runtime is shared).
#
#   program_link.sh STATIC SANITIZE VERSION PROGRAM...
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs readelf
static=$1 sanitize=$2 version=$3
shift 3

for program in "$@"; do
  name=$(basename "$program")
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  interpreter=$(readelf -l "$program" | grep -c 'Requesting program interpreter' || true)
  if [ "$static" = ON ]; then
    expect_eq "$name: shared libraries of the static link" "" "$needed"
    expect_eq "$name: program interpreter of the static link" 0 "$interpreter"
  else
    expect_contains "$name: shared libraries" libglib-2.0.so "$needed"
    if [ "$sanitize" != ON ] && grep -Eq 'libstdc\+\+|libgcc_s' <<<"$needed"; then
      fail "$name loads the C++ runtime:"$'\n'"$needed"
    fi
  fi
  expect_eq "$name --version" "$version" "$("$program" --version)"
done
