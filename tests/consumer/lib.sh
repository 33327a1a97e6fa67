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

# Creates $scratch, removed when the script exits.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarnix-consumer-XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
}
