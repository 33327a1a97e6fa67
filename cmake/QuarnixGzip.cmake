# quarnix_gzip(<target> <source> <output>): compresses source to output at
# build time as part of the target (built by default), the way Debian wants
# files in /usr/share/man and /usr/share/doc: -9, and -n, which leaves the
# name and time stamp out so that the package is reproducible.
include_guard(GLOBAL)

find_program(QUARNIX_GZIP gzip REQUIRED)

function(quarnix_gzip target source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" "${QUARNIX_GZIP}" "${source}" "${output}"
    DEPENDS "${source}"
    VERBATIM)
  add_custom_target("${target}" ALL DEPENDS "${output}")
endfunction()
