#!/usr/bin/env bash
# The built-in search path and system library path that each install layout
# gives (configure only): the default prefix, another prefix, an explicit
# setting, and the Debian layout with its multiarch directories.
#
#   builtin_paths.sh SOURCE_DIR [CMAKE_ARGS...]
set -euo pipefail
. "$(dirname "$0")/lib.sh"
source_dir=$1
shift
make_scratch

# configured_setting DIR NAME: the value build_config.h gives NAME.
configured_setting() {
  sed -n "s/^#define $2 \"\\(.*\\)\"\$/\\1/p" "$1/generated/build_config.h"
}

# check_layout WHAT DEFAULT_PATH SYSTEM_LIBRARY_PATH [CMAKE_ARGS...]
check_layout() {
  local what=$1 default_path=$2 library_path=$3 dir
  shift 3
  dir=$(mktemp -d "$scratch/build-XXXXXX")
  cmake -S "$source_dir" -B "$dir" -DQUARNIX_BUILD_TESTS=OFF "$@" >/dev/null
  expect_eq "$what: default search path" "$default_path" "$(configured_setting "$dir" QUARNIX_DEFAULT_PATH)"
  expect_eq "$what: system library path" "$library_path" \
    "$(configured_setting "$dir" QUARNIX_SYSTEM_LIBRARY_PATH)"
  expect_eq "$what: system include path" "/usr/include" \
    "$(configured_setting "$dir" QUARNIX_SYSTEM_INCLUDE_PATH)"
}

# The configure runs go on side by side.
checks=()
check_layout "default prefix" /usr/local/lib/quarnix:/usr/local/share/quarnix /usr/lib:/lib "$@" &
checks+=($!)
check_layout "prefix /opt/q with libdir lib" /opt/q/lib/quarnix:/opt/q/share/quarnix /usr/lib:/lib \
  -DCMAKE_INSTALL_PREFIX=/opt/q -DCMAKE_INSTALL_LIBDIR=lib "$@" &
checks+=($!)
check_layout "explicit settings" /a:/b /c \
  -DQUARNIX_DEFAULT_PATH=/a:/b -DQUARNIX_SYSTEM_LIBRARY_PATH=/c "$@" &
checks+=($!)

# The multiarch triplet, as CMake found it for the compiler; none on systems
# without multiarch directories.
cmake -S "$source_dir" -B "$scratch/arch" -DQUARNIX_BUILD_TESTS=OFF "$@" >/dev/null
triplet=$(sed -n 's/^ *set(CMAKE_LIBRARY_ARCHITECTURE "\(.*\)")$/\1/p' \
  "$scratch"/arch/CMakeFiles/*/CMakeCXXCompiler.cmake)
local_dirs=/usr/local/lib/quarnix:/usr/local/share/quarnix
system_dirs=/usr/lib/quarnix:/usr/share/quarnix
library_dirs=/usr/lib:/lib
if [ -n "$triplet" ]; then
  local_dirs=/usr/local/lib/$triplet/quarnix:$local_dirs
  system_dirs=/usr/lib/$triplet/quarnix:$system_dirs
  library_dirs=$library_dirs:/usr/lib/$triplet:/lib/$triplet
fi
check_layout "Debian layout" "$local_dirs:$system_dirs" "$library_dirs" \
  -DCMAKE_INSTALL_PREFIX=/usr -DQUARNIX_DEBIAN_LAYOUT=ON "$@"
for check in "${checks[@]}"; do
  wait "$check" || fail "a layout check failed"
done
echo "built-in paths checked"
