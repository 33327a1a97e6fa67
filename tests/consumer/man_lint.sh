#!/usr/bin/env bash
# mandoc -Tlint reports nothing on the manual pages, and quarnix(1) has an
# entry for every option the tool's --help lists.
#
#   man_lint.sh SOURCE_DIR QUARNIX
set -euo pipefail
. "$(dirname "$0")/lib.sh"
require_programs mandoc
man_dir=$1/man tool=$2

# From the pages' own directory, so that mandoc finds the pages they refer to.
pages=$(cd "$man_dir" && ls ./*.[1-9])
report=$(cd "$man_dir" && mandoc -Tlint $pages 2>&1) || true
expect_eq "mandoc -Tlint on $pages" "" "$report"

for option in $(env -i "$tool" --help | sed -n 's/^ *\(-h, \)\{0,1\}--\([a-zA-Z-]*\).*/\2/p'); do
  [ "$option" = help-all ] && continue
  grep -q "^\.It Fl -$option\( \|$\)" "$man_dir/quarnix.1" || fail "quarnix.1 has no entry for --$option"
done
echo "manual pages checked"
