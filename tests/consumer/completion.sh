#!/usr/bin/env bash
# The installed bash completion, driven as bash drives it (COMP_WORDS,
# COMP_CWORD, COMP_LINE, COMP_POINT): option prefixes, with "=" and no
# space for options that take a value; package names from QUARNIX_PATH,
# QUARNIX_LIBDIR or the tool's built-in search path; variable names after
# --variable for the package named on the line. And the completion of
# quarnix-lint: its options, formats, check names (also in a list) and the
# packages, with the package list of the completion of quarnix.
#
#   completion.sh PREFIX
set -uo pipefail
. "$(dirname "$0")/lib.sh"
prefix=$1
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "SKIP: bash-completion is not installed"; exit "$SKIP"; }
make_scratch

. "$helpers"
. "$prefix/share/bash-completion/completions/quarnix"
export PATH=$prefix/bin:$PATH
unset QUARNIX_PATH QUARNIX_LIBDIR
function=$(complete -p quarnix | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || fail "no completion function for quarnix"

# Records the options a completion sets, instead of the builtin, which
# works only inside a completion bash started.
compopt() { nospace_requests+=("$*"); }

# complete_at CWORD LINE POINT WORD...: the completions, one a line,
# sorted, as bash gives them for the command line LINE with the cursor at
# POINT, in word CWORD of WORD... (the line split as bash splits it: "=" and
# runs of "<", ">", "=" are words of their own).
complete_at() {
  COMP_CWORD=$1 COMP_LINE=$2 COMP_POINT=$3
  shift 3
  COMP_WORDS=("$@")
  COMPREPLY=()
  nospace_requests=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

# complete_end LINE WORD...: the same with the cursor at the end of LINE.
complete_end() {
  local line=$1
  shift
  complete_at $(($# - 1)) "$line" ${#line} "$@"
}

# Every long option a program's --help lists, with "=" where it takes a value.
help_options() {
  "$1" --help | sed -n 's/^ *\(-h, \)\{0,1\}\(--[a-zA-Z-]*\)\(=\{0,1\}\).*/\2\3/p' |
    grep -vx -- --help-all | LC_ALL=C sort
}
help_options=$(help_options quarnix)
[ "$(wc -l <<<"$help_options")" -eq 29 ] || fail "--help lists other options: $help_options"
expect_eq "completion of --" "$help_options" "$(complete_end "quarnix --" quarnix --)"

expect_eq "completion of --libs-only" "--libs-only-L
--libs-only-l
--libs-only-other" "$(complete_end "quarnix --libs-only" quarnix --libs-only)"
complete_end "quarnix --atleast-v" quarnix --atleast-v >"$scratch/out"
expect_eq "completion of --atleast-v" "--atleast-version=" "$(cat "$scratch/out")"
expect_eq "nospace after an option that takes a value" "-o nospace" "${nospace_requests[*]-}"
complete_end "quarnix --cflag" quarnix --cflag >"$scratch/out"
expect_eq "completion of --cflag" "--cflags
--cflags-only-I
--cflags-only-other" "$(cat "$scratch/out")"
expect_eq "no nospace after options without a value" "" "${nospace_requests[*]-}"
expect_eq "no completion of a version" "" "$(complete_end "quarnix --atleast-version=" \
  quarnix --atleast-version =)"

# Package names: the built-in search path (where tiny is), QUARNIX_PATH
# first, QUARNIX_LIBDIR in place of the built-in path.
mkdir -p "$scratch/path" "$scratch/libdir"
printf 'Name: alpha\n' >"$scratch/path/alpha.qx"
printf 'Name: tinker\n' >"$scratch/path/tinker.qx"
printf 'Name: beta\n' >"$scratch/libdir/beta.qx"
touch "$scratch/path/not-a-package.txt" "$scratch/path/.qx"
expect_eq "packages of the built-in path" "quarnix
tiny" "$(complete_end "quarnix --cflags " quarnix --cflags '')"
export QUARNIX_PATH=$scratch/path
expect_eq "packages starting with ti" "tinker
tiny" "$(complete_end "quarnix --libs ti" quarnix --libs ti)"
export QUARNIX_LIBDIR=$scratch/libdir
expect_eq "QUARNIX_LIBDIR replaces the built-in path" "alpha
beta
quarnix
tinker" "$(complete_end "quarnix " quarnix '')"
export QUARNIX_LIBDIR=
expect_eq "an empty QUARNIX_LIBDIR leaves QUARNIX_PATH alone" "alpha
quarnix
tinker" "$(complete_end "quarnix " quarnix '')"
unset QUARNIX_PATH QUARNIX_LIBDIR

# Variable names of the package named on the line, before or after.
expect_eq "variables after --variable=" "includedir
libdir
prefix" "$(complete_end "quarnix tiny --variable=" quarnix tiny --variable =)"
expect_eq "variables before the package and its constraint" "libdir" \
  "$(complete_at 3 "quarnix --variable=li tiny >= 1.0" 21 quarnix --variable = li tiny '>=' 1.0)"
expect_eq "variables after --variable, the package quoted with a constraint" "prefix" \
  "$(complete_end "quarnix --static 'tiny >= 1.0' --variable p" \
    quarnix --static "'tiny >= 1.0'" --variable p)"
expect_eq "no variables without a package" "" \
  "$(complete_end "quarnix --variable=" quarnix --variable =)"

# quarnix-lint.
. "$prefix/share/bash-completion/completions/quarnix-lint"
function=$(complete -p quarnix-lint | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || fail "no completion function for quarnix-lint"
expect_eq "completion of quarnix-lint --" "$(help_options quarnix-lint)" \
  "$(complete_end "quarnix-lint --" quarnix-lint --)"
expect_eq "formats" "json
text" "$(complete_end "quarnix-lint --format=" quarnix-lint --format =)"
expect_eq "check names" "repeated-field
required-twice
requirement-cycle" "$(complete_end "quarnix-lint --enable=re" quarnix-lint --enable = re)"
expect_eq "the last check name of a list" "unused-variable,empty-flag-field" \
  "$(complete_end "quarnix-lint --disable=unused-variable,empty-f" \
    quarnix-lint --disable = unused-variable,empty-f)"
expect_eq "packages for quarnix-lint" "quarnix
tiny" "$(complete_end "quarnix-lint --all " quarnix-lint --all '')"
echo "completion checked"
