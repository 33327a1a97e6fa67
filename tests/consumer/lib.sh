# Shared by the consumer tests: checks that report what differs, skipping
# when a tool is missing, and a scratch directory removed at exit.

# Exit status that CTest counts as a skipped test.
readonly SKIP=77

# Skips the test unless every named program is installed.
require_programs() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null; then
      echo "SKIP: $program is not installed"
      exit "$SKIP"
    fi
  done
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    exit 1
  fi
}

# expect_contains WHAT NEEDLE HAYSTACK
expect_contains() {
  case "$3" in
    *"$2"*) ;;
    *) printf 'FAIL: %s\n--- expected to contain\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
       exit 1 ;;
  esac
}

# run_clean COMMAND...: runs the command with the tool installed in $prefix
# first on PATH and $scratch as HOME; nothing else of the environment leaks in.
run_clean() { env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$scratch" "$@"; }

# autoconf_project SOURCE_DIR PROJECT: a copy of the Autoconf test project
# with tiny's program in PROJECT, its configure made with the macros
# installed in $prefix.
autoconf_project() {
  cp -r "$1/tests/consumer/autoconf_project" "$2"
  cp "$1/tests/consumer/tiny/app.c" "$2/"
  (cd "$2" && run_clean ACLOCAL_PATH="$prefix/share/aclocal" autoreconf -i >/dev/null 2>&1) ||
    fail "autoreconf failed"
}

# Creates $scratch, removed when the script exits.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarnix-consumer-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
}
