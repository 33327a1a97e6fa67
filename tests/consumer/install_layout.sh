#!/usr/bin/env bash
# Builds the tool with the install prefix PREFIX, installs it there with
# `cmake --install`, and checks that every file lands where it belongs and
# that the installed tool's built-in search path names that prefix. The
# other consumer tests use this installation.
#
#   install_layout.sh SOURCE_DIR BUILD_DIR PREFIX [CMAKE_ARGS...]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
source_dir=$1 build_dir=$2 prefix=$3
shift 3

rm -rf "$prefix"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQUARNIX_BUILD_TESTS=OFF "$@" >/dev/null
cmake --build "$build_dir" >/dev/null
cmake --install "$build_dir" >/dev/null

# GNUInstallDirs may choose another library directory than lib.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build_dir/CMakeCache.txt")
expected_files="bin/quarnix
bin/quarnix-lint
$libdir/cmake/Quarnix/QuarnixCheckModules.cmake
$libdir/cmake/Quarnix/QuarnixConfig.cmake
$libdir/cmake/Quarnix/QuarnixConfigVersion.cmake
$libdir/cmake/Quarnix/QuarnixCrossBuild.cmake
$libdir/cmake/Quarnix/QuarnixPackageFile.cmake
share/aclocal/quarnix.m4
share/bash-completion/completions/quarnix
share/bash-completion/completions/quarnix-lint
share/doc/quarnix/LICENSE
share/man/man1/quarnix-lint.1
share/man/man1/quarnix.1
share/man/man5/quarnix-target.5
share/man/man5/qx.5"
installed_files=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expect_eq "files installed under $prefix" "$(LC_ALL=C sort <<<"$expected_files")" "$installed_files"

[ -x "$prefix/bin/quarnix" ] || fail "$prefix/bin/quarnix is not executable"
# The links of the targets given in QUARNIX_TARGETS, if any.
for triplet in $(sed -n 's/^QUARNIX_TARGETS:STRING=//p' "$build_dir/CMakeCache.txt" | tr ';' ' '); do
  expect_eq "$prefix/bin/$triplet-quarnix" quarnix "$(readlink "$prefix/bin/$triplet-quarnix")"
  expect_eq "its manual page" quarnix.1 "$(readlink "$prefix/share/man/man1/$triplet-quarnix.1")"
done
for file in man/quarnix.1:share/man/man1/quarnix.1 man/qx.5:share/man/man5/qx.5 \
  man/quarnix-lint.1:share/man/man1/quarnix-lint.1 man/quarnix-target.5:share/man/man5/quarnix-target.5 \
  m4/quarnix.m4:share/aclocal/quarnix.m4 LICENSE:share/doc/quarnix/LICENSE \
  completion/quarnix:share/bash-completion/completions/quarnix \
  completion/quarnix-lint:share/bash-completion/completions/quarnix-lint; do
  cmp -s "$source_dir/${file%%:*}" "$prefix/${file#*:}" || fail "$prefix/${file#*:} differs"
done

expect_eq "built-in search path of the installed tool" \
  "$prefix/$libdir/quarnix:$prefix/share/quarnix" \
  "$(env -i "$prefix/bin/quarnix" --variable=qx_path quarnix)"
expect_eq "version of the installed tool" "0.28" "$(env -i "$prefix/bin/quarnix" --version)"
expect_eq "version of the installed checker" "0.28" "$(env -i "$prefix/bin/quarnix-lint" --version)"
echo "installed in $prefix"
