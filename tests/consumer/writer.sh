#!/usr/bin/env bash
# quarnix_install_package_file as a library project uses it: chime_project
# builds chime (shared and static) and installs it with its package file
# and that of the header-only chime-extras into a scratch prefix, which is
# then moved to a path with a blank in it. The written files must be
# exactly as expected, pass quarnix-lint without a finding, and give the
# flags that build and run a program against the moved tree. The same
# build installed with DESTDIR to /usr leaves out the system directories.
# Calls that cannot give a correct file fail with a clear message.
#
#   writer.sh SOURCE_DIR PREFIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs cc ninja
source_dir=$1 installed=$2
project=$source_dir/tests/consumer/chime_project
make_scratch

quarnix() { env -i QUARNIX_PATH="$search_path" "$installed/bin/quarnix" "$@"; }

# Build and install, then move the installation.
build=$scratch/build
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$installed" \
  -DCMAKE_INSTALL_PREFIX="$scratch/stage" -DCMAKE_INSTALL_LIBDIR=lib \
  -DCMAKE_INSTALL_INCLUDEDIR=include >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
for file in lib/quarnix/chime.qx share/chime/quarnix/chime-extras.qx; do
  grep -qxF "$scratch/stage/$file" "$build/install_manifest.txt" ||
    fail "$file is not in the install manifest"
done
moved="$scratch/moved tree"
mv "$scratch/stage" "$moved"
search_path=$moved/lib/quarnix:$moved/share/chime/quarnix

# The texts, byte for byte: prefix relative to each file's directory,
# only the variables a field uses, $ doubled, # escaped, flags with blanks
# or quotes in double quotes.
chime_fields='Name: Chime
Description: Clock strikes for the writer test
Version: 2.1
URL: https://chime.example.org/
Requires: tiny >= 1.0
Cflags: "-I${includedir}/chime" -DCHIME_INSTALLED "-DCHIME_GREETING=\"chime says\""'
expected_chime=$(printf '%s\n' 'prefix=${qxfiledir}/../..' 'libdir=${prefix}/lib' \
  'includedir=${prefix}/include' '' "$chime_fields" 'Libs: "-L${libdir}" -lchime' 'Libs.private: -lm')
expected_extras='prefix=${qxfiledir}/../../..

Name: Chime extras \#2
Description: Costs $$5, $${x} stays \# not a comment
Version: 0.9
Requires: chime = 2.1, quarnix
Requires.private: tiny >= 1.2.3
Conflicts: chime-legacy < 1
Cflags: "-I${prefix}/share/chime-extras/include" -DEXTRAS_PRICE=$$5 "-DEXTRAS_TAG=\#1" -pthread "-DNOTE=two words" "-DPATH=C:\\dir"
Libs.private: -pthread'
chime_qx=$moved/lib/quarnix/chime.qx
extras_qx=$moved/share/chime/quarnix/chime-extras.qx
expect_eq "chime.qx" "$expected_chime" "$(cat "$chime_qx")"
expect_eq "chime-extras.qx" "$expected_extras" "$(cat "$extras_qx")"

# What quarnix reads back from them, in the moved tree.
escaped=${moved// /\\ }
expect_eq "compiler flags of chime-extras" \
  "-DEXTRAS_PRICE=\$5 -DEXTRAS_TAG=\\#1 -pthread -DNOTE=two\\ words -DPATH=C:\\\\dir \
-DCHIME_INSTALLED -DCHIME_GREETING=\\\"chime\\ says\\\" \
-include $installed/include/tiny.h -DTINY_GREETING=\\\"hello\\ from\\ tiny\\\" \
-I$escaped/lib/quarnix/../../include/chime \
-I$escaped/share/chime/quarnix/../../../share/chime-extras/include -I$installed/include " \
  "$(quarnix --cflags chime-extras)"
expect_eq "description of chime-extras" 'Costs $5, ${x} stays # not a comment' \
  "$(quarnix --list-all | sed -n 's/^chime-extras *Chime extras #2 - //p')"
expect_eq "libdir of the moved tree" "$moved/lib/quarnix/../../lib" "$(quarnix --variable=libdir chime)"
expect_eq "static libraries" "-lchime -lm -ltiny -lm" "$(quarnix --static --libs-only-l chime | sed 's/ $//')"

lint_output=$(env -i PATH="$PATH" QUARNIX_PATH="$search_path" "$installed/bin/quarnix-lint" \
  "$chime_qx" "$extras_qx" 2>&1) || fail "quarnix-lint failed: $lint_output"
expect_eq "findings of quarnix-lint" "" "$lint_output"

# A program built and run with the flags (escaped for the shell).
eval "flags=($(quarnix --cflags --libs chime))"
cc -o "$scratch/app" "$project/app.c" "${flags[@]}" -Wl,-rpath,"$moved/lib"
expect_eq "output of the program" "chime says 3 3" "$("$scratch/app")"

# Installed for /usr under DESTDIR: the system directories are left out.
rm -rf "$scratch/root"
DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >/dev/null
expected_usr=$(printf '%s\n' 'prefix=${qxfiledir}/../..' 'includedir=${prefix}/include' '' \
  "$chime_fields" 'Libs: -lchime' 'Libs.private: -lm')
expect_eq "chime.qx for /usr" "$expected_usr" "$(cat "$scratch/root/usr/lib/quarnix/chime.qx")"

# Each configuration's own file (a generator expression and the debug
# postfix), installed one after the other into the same place.
multi=$scratch/multi
cmake -S "$project" -B "$multi" -G "Ninja Multi-Config" -DCMAKE_PREFIX_PATH="$installed" \
  -DCMAKE_INSTALL_PREFIX="$scratch/multi-prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_DEBUG_POSTFIX=d >/dev/null
for config in Debug Release; do
  cmake --build "$multi" --config $config >/dev/null
  cmake --install "$multi" --config $config >/dev/null
  flags=$(grep -E '^(Cflags|Libs):' "$scratch/multi-prefix/lib/quarnix/chime.qx")
  case $config in
    Debug) expected='Cflags: "-I${includedir}/chime" -DCHIME_INSTALLED "-DCHIME_GREETING=\"chime says\"" -DCHIME_DEBUG
Libs: "-L${libdir}" -lchimed' ;;
    Release) expected='Cflags: "-I${includedir}/chime" -DCHIME_INSTALLED "-DCHIME_GREETING=\"chime says\""
Libs: "-L${libdir}" -lchime' ;;
  esac
  expect_eq "flags of the $config configuration" "$expected" "$flags"
done

# Calls that cannot give a correct file.
errors=$source_dir/tests/consumer/writer_errors
while IFS='|' read -r case message; do
  if output=$(cmake -S "$errors" -B "$scratch/errors" -DCMAKE_PREFIX_PATH="$installed" \
                -DCASE="$case" 2>&1); then
    output=$(cmake --install "$scratch/errors" --prefix "$scratch/errors-prefix" 2>&1) &&
      fail "case $case succeeded"
  fi
  # CMake wraps long messages; compare with the line breaks taken out.
  expect_contains "message of case $case" "$message" "$(tr -s '\n ' '  ' <<<"$output")"
done <<CASES
line_break|quarnix_install_package_file(bad): DESCRIPTION holds a line break, which a package file value cannot carry
carriage_return|quarnix_install_package_file(bad): CFLAGS holds a line break
backslash|quarnix_install_package_file(bad): URL has a backslash before a '#' or at its end
requirement|quarnix_install_package_file(bad): REQUIRES takes one requirement per argument, 'NAME' or 'NAME OP VERSION' with OP one of = != < <= > >=, not 'tiny >='
operator_without_blanks|quarnix_install_package_file(bad): REQUIRES 'tiny>=1.0': a requirement needs blanks around its operator, as in 'tiny >= 1.0'
joined_requirements|REQUIRES takes one requirement per argument, 'NAME' or 'NAME OP VERSION' with OP one of = != < <= > >=, not 'tiny, chime'
no_version|quarnix_install_package_file(bad): VERSION is required
not_a_target|quarnix_install_package_file(bad): TARGETS names 'nosuchtarget', which is not a target
custom_target|quarnix_install_package_file(bad): TARGETS names 'custom' of type UTILITY; it takes shared, static and interface libraries
source_tree|quarnix_install_package_file(bad): the directory '$errors' of an -I flag is in the source or build tree
CASES
