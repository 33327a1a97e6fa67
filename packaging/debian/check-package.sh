#!/usr/bin/env bash
# Checks a Debian package of quarnix built by `./dev package`: the files it
# holds, the built-in paths of the packaged tool (the Debian layout, with the
# multiarch directories), its triplet-named link, and lintian's verdict (no
# errors; warnings and notes are shown).
#
#   check-package.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarnix-deb-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected="./usr/bin/$triplet-quarnix
./usr/bin/quarnix
./usr/bin/quarnix-lint
./usr/lib/$triplet/cmake/Quarnix/QuarnixCheckModules.cmake
./usr/lib/$triplet/cmake/Quarnix/QuarnixConfig.cmake
./usr/lib/$triplet/cmake/Quarnix/QuarnixConfigVersion.cmake
./usr/lib/$triplet/cmake/Quarnix/QuarnixCrossBuild.cmake
./usr/lib/$triplet/cmake/Quarnix/QuarnixPackageFile.cmake
./usr/share/aclocal/quarnix.m4
./usr/share/bash-completion/completions/quarnix
./usr/share/bash-completion/completions/quarnix-lint
./usr/share/doc/quarnix/changelog.gz
./usr/share/doc/quarnix/copyright
./usr/share/man/man1/quarnix-lint.1.gz
./usr/share/man/man1/$triplet-quarnix.1.gz
./usr/share/man/man1/quarnix.1.gz
./usr/share/man/man5/quarnix-target.5.gz
./usr/share/man/man5/qx.5.gz"
actual=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "files in $deb:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

dpkg-deb -x "$deb" "$scratch/root"
tool=$scratch/root/usr/bin/quarnix
for page in man1/quarnix.1.gz man1/quarnix-lint.1.gz man5/qx.5.gz man5/quarnix-target.5.gz; do
  gzip -t "$scratch/root/usr/share/man/$page" || fail "$page is not gzipped"
done
head -n 1 "$scratch/root/usr/share/doc/quarnix/copyright" | grep -q '^Format: ' ||
  fail "the copyright file is not in the machine-readable format"

default_path=$(env -i "$tool" --variable=qx_path quarnix)
want=/usr/local/lib/$triplet/quarnix:/usr/local/lib/quarnix:/usr/local/share/quarnix
want=$want:/usr/lib/$triplet/quarnix:/usr/lib/quarnix:/usr/share/quarnix
[ "$default_path" = "$want" ] || fail "built-in search path: $default_path, expected $want"
# The -L flags of the system library directories, multiarch ones included,
# are dropped.
mkdir "$scratch/qx"
printf 'Name: sys\nDescription: d\nVersion: 1\nLibs: -L/usr/lib -L/lib -L/usr/lib/%s -L/lib/%s -L/opt/x -lsys\n' \
  "$triplet" "$triplet" >"$scratch/qx/sys.qx"
libs=$(env -i QUARNIX_PATH="$scratch/qx" "$tool" --libs sys)
[ "$libs" = "-L/opt/x -lsys " ] || fail "system library directories were not dropped: '$libs'"

# The build machine's own triplet-named tool, a link to quarnix, answers for
# that target: the Debian multiarch directories, without the shared lib/quarnix.
link=$(readlink "$scratch/root/usr/bin/$triplet-quarnix")
[ "$link" = quarnix ] || fail "/usr/bin/$triplet-quarnix links to '$link'"
target_path=$(env -i "$scratch/root/usr/bin/$triplet-quarnix" --variable=qx_path quarnix)
want=/usr/local/lib/$triplet/quarnix:/usr/local/share/quarnix:/usr/lib/$triplet/quarnix:/usr/share/quarnix
[ "$target_path" = "$want" ] || fail "search path of $triplet-quarnix: $target_path, expected $want"

# lintian exits with a failure on errors; its other tags are printed.
echo "lintian $deb:"
lintian --display-info --pedantic --tag-display-limit 0 "$deb"
echo "package $deb checked"
