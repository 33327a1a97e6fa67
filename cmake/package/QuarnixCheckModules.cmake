# Compiler and linker flags of installed libraries, read from their package
# files by the quarnix tool (Quarnix_EXECUTABLE).
#
#   quarnix_check_modules(<prefix> [REQUIRED] [QUIET] [STATIC]
#                         [IMPORTED_TARGET [GLOBAL]] <module>...)
#
# Each <module> is a requirement as the command line takes it: "imagekit" or
# "imagekit >= 4.0" (the message for one written without blanks around its
# operator says how to write it). Sets, as lists:
#   <prefix>_FOUND         TRUE when every module exists and meets its constraint
#   <prefix>_VERSION       the first module's version
#   <prefix>_CFLAGS        all compiler flags (--cflags)
#   <prefix>_INCLUDE_DIRS  the directories of the -I flags
#   <prefix>_CFLAGS_OTHER  the compiler flags other than -I
#   <prefix>_LDFLAGS       all linker flags (--libs)
#   <prefix>_LIBRARY_DIRS  the directories of the -L flags
#   <prefix>_LIBRARIES     the names of the -l flags
#   <prefix>_LDFLAGS_OTHER the linker flags other than -L and -l
# STATIC asks for the flags of static linking (--static). IMPORTED_TARGET
# creates the INTERFACE IMPORTED target Quarnix::<prefix> (GLOBAL: visible in
# the whole project) that carries them, the libraries found in the -L
# directories as full paths (the static archives with STATIC). The C
# toolchain's own libraries stay names, linked as the compiler links them:
# those of _QUARNIX_RUNTIME_LIBRARIES, those the compilers of the enabled
# languages link by themselves (CMAKE_<LANG>_IMPLICIT_LINK_LIBRARIES), and
# those found in the compiler's own library directory (the implicit link
# directory of libgcc). REQUIRED stops the configure step with the tool's
# own message when a module is missing; QUIET prints nothing.
#
# One run of the tool answers a call (quarnix --json). Results that were
# found are kept in the cache and used again at a later configure while the
# arguments, the tool, the environment it reads, the target and sysroot of a
# cross build, and every package file the answer read are unchanged (their
# sizes and times of change, and the digest of one changed in the second
# the tool read it); the files are configure dependencies, so that editing,
# upgrading or removing one runs the check again at the next build. The
# search path of the first configure (the environment variables
# QUARNIX_PATH, QUARNIX_LIBDIR and QUARNIX_SYSROOT_DIR) is kept in the cache
# entries of the same names, as autoconf keeps its precious variables: a
# later configure from a shell without them gives the same answer, and a
# value in the environment wins (and is kept). The run asks only for the parts of the answer the module
# reads (--json-members); a tool without them is asked one question per run.
#
#   quarnix_get_variable(<out-var> <module> <variable>)
#
# Sets <out-var> to the value of a variable of a module's package file, or to
# an empty text when the module or the variable does not exist. A module that
# a quarnix_check_modules call found is read from that call's answer.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/QuarnixCrossBuild.cmake")

set(_QUARNIX_RESULTS
    VERSION CFLAGS INCLUDE_DIRS CFLAGS_OTHER LDFLAGS LIBRARY_DIRS LIBRARIES LDFLAGS_OTHER)
# The results that are flags.
set(_QUARNIX_FLAG_RESULTS
    CFLAGS INCLUDE_DIRS CFLAGS_OTHER LDFLAGS LIBRARY_DIRS LIBRARIES LDFLAGS_OTHER)

# The search path's environment variables, kept in the cache.
set(_QUARNIX_PRECIOUS QUARNIX_PATH QUARNIX_LIBDIR QUARNIX_SYSROOT_DIR)
# The other environment variables that change the tool's answers.
set(_QUARNIX_ENVIRONMENT
    QUARNIX_TOP_BUILD_DIR QUARNIX_DISABLE_UNINSTALLED QUARNIX_SYSTEM_INCLUDE_PATH C_INCLUDE_PATH
    CPLUS_INCLUDE_PATH QUARNIX_ALLOW_SYSTEM_CFLAGS QUARNIX_SYSTEM_LIBRARY_PATH
    QUARNIX_ALLOW_SYSTEM_LIBS QUARNIX_SYSROOT_MODE QUARNIX_TARGET_PATH)
# The condition that one of them is set: DEFINED ENV{...} OR DEFINED ...
set(_QUARNIX_ANY_ENVIRONMENT "")
foreach(_quarnix_name IN LISTS _QUARNIX_ENVIRONMENT)
  list(APPEND _QUARNIX_ANY_ENVIRONMENT OR DEFINED "ENV{${_quarnix_name}}")
endforeach()
list(POP_FRONT _QUARNIX_ANY_ENVIRONMENT)

# The views of --json behind each result, and what a result drops from the
# front of each flag.
set(_QUARNIX_VIEW_CFLAGS cflags)
set(_QUARNIX_VIEW_INCLUDE_DIRS cflags_I)
set(_QUARNIX_VIEW_CFLAGS_OTHER cflags_other)
set(_QUARNIX_VIEW_LDFLAGS libs)
set(_QUARNIX_VIEW_LIBRARY_DIRS libs_L)
set(_QUARNIX_VIEW_LIBRARIES libs_l)
set(_QUARNIX_VIEW_LDFLAGS_OTHER libs_other)
# The views of a link mode in the tool's order, from the first one's name
# on, each an array of one string (_quarnix_one_string_views), with the
# brackets of the arrays, or with the stand-ins of the brackets; the
# submatch of each result's view.
foreach(_quarnix_form IN ITEMS "" _STAND_INS)
  if(_quarnix_form)
    # Those of _quarnix_stand_ins.
    string(ASCII 2 _quarnix_open_text)
    string(ASCII 3 _quarnix_close_text)
  else()
    set(_quarnix_open_text "\\[")
    set(_quarnix_close_text "]")
  endif()
  set(_QUARNIX_VIEWS_REGEX${_quarnix_form} "^")
  set(_quarnix_match 0)
  foreach(_quarnix_view IN ITEMS cflags cflags_I cflags_other libs libs_L libs_l libs_other)
    string(APPEND _QUARNIX_VIEWS_REGEX${_quarnix_form}
           "${_quarnix_view}\": ${_quarnix_open_text}\"([^\"]*)\"${_quarnix_close_text},\n    \"")
    math(EXPR _quarnix_match "${_quarnix_match} + 1")
    set(_QUARNIX_VIEW_MATCH_${_quarnix_view} ${_quarnix_match})
  endforeach()
  string(APPEND _QUARNIX_VIEWS_REGEX${_quarnix_form}
         "dropped\": ${_quarnix_open_text}\"[^\"]*\"${_quarnix_close_text}\n  }$")
endforeach()
foreach(_quarnix_result IN LISTS _QUARNIX_FLAG_RESULTS)
  set(_QUARNIX_VIEW_MATCH_${_quarnix_result} ${_QUARNIX_VIEW_MATCH_${_QUARNIX_VIEW_${_quarnix_result}}})
endforeach()
set(_QUARNIX_PREFIX_INCLUDE_DIRS "-I")
set(_QUARNIX_PREFIX_LIBRARY_DIRS "-L")
set(_QUARNIX_PREFIX_LIBRARIES "-l")
set(_QUARNIX_PREFIXED_RESULTS INCLUDE_DIRS LIBRARY_DIRS LIBRARIES)

# The fields of the tool's --cmake-answer, in its order.
set(_QUARNIX_ANSWER_FIELDS STAMP ${_QUARNIX_RESULTS} FILES DIGESTED ERRORS DOCUMENT)

# What a check asks a tool without --cmake-answer for, in each link mode.
set(_QUARNIX_MEMBERS_shared query,errors,global_variables,files,file_stamps,shared:args,packages:requested)
set(_QUARNIX_MEMBERS_static query,errors,global_variables,files,file_stamps,static:args,packages:requested)

# The members of the tool's answer before its packages, one a line: the
# first request's version_found, the files (from the first one's name to
# the last one's), the stamps and each link mode's views (from the first
# one's name to the end of the object), none with an escape; no ';' in the
# files or the views, no bracket in the files' names.
foreach(_quarnix_mode IN ITEMS shared static)
  string(CONCAT _QUARNIX_ANSWER_REGEX_${_quarnix_mode}
         "^{\n  \"query\": \\[\n    {[^\n]*\"version_found\": \"([^\"\\]*)\".*"
         "\n  \"files\": \\[\n    \"([^][;\\]*)\"\n  ],"
         "\n  \"file_stamps\": (\\[[^]]*]),"
         "\n  \"${_quarnix_mode}\": {\n    \"([^;\\]*\n  }),\n  \"packages\": ")
endforeach()

# Sets out_var to a hint for a requirement written without the blanks around
# its operator ("foo>=1" names a package "foo>=1", "foo >=1" an unknown
# operator), or to the empty text. quarnix_install_package_file uses it too.
function(_quarnix_operator_hint out_var requirement)
  string(STRIP "${requirement}" text)
  string(REGEX REPLACE "[ \t]+" " " text "${text}")
  string(REGEX REPLACE " ?(!=|<=|>=|=|<|>) ?" " \\1 " spaced "${text}")
  set(hint "")
  if(NOT spaced STREQUAL text AND spaced MATCHES "^[^ ,<>!=]+ (!=|<=|>=|=|<|>) [^ ,<>!=]+$")
    set(hint "'${text}': a requirement needs blanks around its operator, as in '${spaced}'")
  endif()
  set(${out_var} "${hint}" PARENT_SCOPE)
endfunction()

# Settles the search path's variables: a value in the environment is kept in
# the cache entry of its name; one that the environment lacks is taken from
# the cache. Sets _quarnix_assignments to the assignments ("NAME=value")
# that the tool needs on top of the environment, _quarnix_values to a text
# of the values in force. (A macro: a check settles them for every call.)
macro(_quarnix_settle_environment)
  set(_quarnix_assignments "")
  set(_quarnix_values "")
  foreach(_quarnix_name IN LISTS _QUARNIX_PRECIOUS)
    if(DEFINED ENV{${_quarnix_name}})
      if(NOT DEFINED CACHE{${_quarnix_name}} OR
         NOT "$ENV{${_quarnix_name}}" STREQUAL "$CACHE{${_quarnix_name}}")
        set(${_quarnix_name} "$ENV{${_quarnix_name}}" CACHE STRING
            "${_quarnix_name} of the configure that first ran quarnix, unless the environment sets it"
            FORCE)
      endif()
    elseif(DEFINED CACHE{${_quarnix_name}})
      list(APPEND _quarnix_assignments "${_quarnix_name}=$CACHE{${_quarnix_name}}")
    else()
      string(APPEND _quarnix_values "${_quarnix_name} unset\n")
      continue()
    endif()
    string(APPEND _quarnix_values "${_quarnix_name}=$CACHE{${_quarnix_name}}\n")
  endforeach()
endmacro()

# Runs the tool with the arguments (for the target in a cross build, see
# QuarnixCrossBuild.cmake), with the search path settled, its standard output
# into <output_file> when that is not empty. Sets <out>_status (the exit
# status, or the reason it could not run), <out>_output (standard output
# without its line end, unless it went to the file) and <out>_errors
# (standard error).
function(_quarnix_run_into out output_file)
  # A check settles them once for its signature and its run.
  if(DEFINED _quarnix_check_assignments)
    set(assignments "${_quarnix_check_assignments}")
    set(launcher "${_quarnix_check_launcher}")
    set(target_args "${_quarnix_check_target_args}")
  else()
    _quarnix_settle_environment()
    set(assignments "${_quarnix_assignments}")
    _quarnix_cross_command(launcher target_args)
  endif()
  if(assignments)
    # env(1), since CMake cannot give a child a variable set to the empty text.
    set(launcher env ${assignments} ${launcher})
  endif()
  set(output_options OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(output_file)
    set(output_options OUTPUT_FILE "${output_file}")
  endif()
  execute_process(COMMAND ${launcher} "${Quarnix_EXECUTABLE}" ${target_args} ${ARGN}
                  RESULT_VARIABLE status
                  ERROR_VARIABLE errors
                  ${output_options})
  set(${out}_status "${status}" PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

function(_quarnix_run out)
  _quarnix_run_into(run "" ${ARGN})
  set(${out}_status "${run_status}" PARENT_SCOPE)
  set(${out}_output "${run_output}" PARENT_SCOPE)
  set(${out}_errors "${run_errors}" PARENT_SCOPE)
endfunction()

# The tool's flags for one option as a list: the words of its output, which
# the tool escapes for a POSIX shell.
function(_quarnix_flags out_var option)
  _quarnix_run(run ${option} ${ARGN})
  separate_arguments(words UNIX_COMMAND "${run_output}")
  set(${out_var} "${words}" PARENT_SCOPE)
endfunction()

# Sets <out_var> to what the results depend on besides the package files
# themselves, for the request in the variable <request_var> (the options and
# the modules), and _quarnix_check_assignments, _quarnix_check_launcher and
# _quarnix_check_target_args for the check's run. (A macro: a check's
# scope takes them, which costs CMake less than a function raising each.)
macro(_quarnix_signature out_var request_var)
  _quarnix_settle_environment()
  set(_quarnix_check_assignments "${_quarnix_assignments}")
  # Most environments set none of them.
  if(${_QUARNIX_ANY_ENVIRONMENT})
    foreach(_quarnix_name IN LISTS _QUARNIX_ENVIRONMENT)
      if(DEFINED ENV{${_quarnix_name}})
        string(APPEND _quarnix_values "${_quarnix_name}=$ENV{${_quarnix_name}}\n")
      endif()
    endforeach()
  endif()
  set(_quarnix_check_launcher "")
  set(_quarnix_check_target_args "")
  # Only a cross build or a target runs the tool otherwise.
  if(QUARNIX_TARGET OR CMAKE_CROSSCOMPILING)
    _quarnix_cross_command(_quarnix_check_launcher _quarnix_check_target_args)
  endif()
  file(TIMESTAMP "${Quarnix_EXECUTABLE}" _quarnix_tool_time "%s" UTC)
  string(SHA256 ${out_var} "${Quarnix_EXECUTABLE} ${_quarnix_tool_time}\n${${request_var}}\n\
${_quarnix_values}${_quarnix_check_launcher}\n${_quarnix_check_target_args}")
endmacro()

# The stamp of the package files as they are now: the SHA-256 of the text of
# the member file_stamps that the tool would write for them (each file's
# size and time of change, with its digest for those in the list
# <digested>, null for one that is gone or not a regular file).
function(_quarnix_files_stamp out_var files digested)
  set(entries "")
  foreach(file IN LISTS files)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      file(SIZE "${file}" size)
      file(TIMESTAMP "${file}" time "%s" UTC)
      list(APPEND entries "{\"size\": ${size}, \"mtime\": ${time}}")
    else()
      list(APPEND entries null)
    endif()
  endforeach()
  # Few files have a digest.
  foreach(file IN LISTS digested)
    list(FIND files "${file}" index)
    if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
      file(SHA256 "${file}" digest)
      list(TRANSFORM entries REPLACE "}$" ", \"sha256\": \"${digest}\"}" AT ${index})
    endif()
  endforeach()
  set(text "[]")
  if(entries)
    list(JOIN entries ",\n    " text)
    set(text "[\n    ${text}\n  ]")
  endif()
  string(SHA256 stamp "${text}")
  set(${out_var} "${stamp}" PARENT_SCOPE)
endfunction()

# The message of a check that failed: the tool's errors (or why it did not
# run), and a hint for each module written without blanks around its
# operator.
function(_quarnix_failure_message out_var status errors modules)
  if(NOT status MATCHES "^[0-9]+$")
    set(errors "${Quarnix_EXECUTABLE}: ${status}")
  elseif(errors STREQUAL "")
    set(errors "${Quarnix_EXECUTABLE} exited with status ${status}")
  endif()
  foreach(module IN LISTS modules)
    _quarnix_operator_hint(hint "${module}")
    if(hint)
      string(STRIP "${errors}" errors)
      string(APPEND errors "\n${hint}")
    endif()
  endforeach()
  set(${out_var} "${errors}" PARENT_SCOPE)
endfunction()

# For a tool without --json: one run for every result, stored in the cache
# as _QUARNIX_<prefix>_<result>; sets <found_var> to TRUE. When a module is
# missing, sets <found_var> to FALSE and <errors_var> to the tool's message,
# and stores nothing. options and modules are lists.
function(_quarnix_query_separately prefix found_var errors_var options modules)
  _quarnix_run(exists --print-errors --exists ${options} ${modules})
  if(NOT exists_status STREQUAL "0")
    _quarnix_failure_message(errors "${exists_status}" "${exists_errors}" "${modules}")
    set(${found_var} FALSE PARENT_SCOPE)
    set(${errors_var} "${errors}" PARENT_SCOPE)
    return()
  endif()
  list(GET modules 0 first_module)
  _quarnix_run(version --modversion "${first_module}")
  # One argument may name several packages ("a, b"): the first line is the
  # first package's.
  string(REGEX REPLACE "\n.*" "" VERSION "${version_output}")
  _quarnix_flags(CFLAGS --cflags ${options} ${modules})
  _quarnix_flags(INCLUDE_DIRS --cflags-only-I ${options} ${modules})
  _quarnix_flags(CFLAGS_OTHER --cflags-only-other ${options} ${modules})
  _quarnix_flags(LDFLAGS --libs ${options} ${modules})
  _quarnix_flags(LIBRARY_DIRS --libs-only-L ${options} ${modules})
  _quarnix_flags(LIBRARIES --libs-only-l ${options} ${modules})
  _quarnix_flags(LDFLAGS_OTHER --libs-only-other ${options} ${modules})
  list(TRANSFORM INCLUDE_DIRS REPLACE "^-I" "")
  list(TRANSFORM LIBRARY_DIRS REPLACE "^-L" "")
  list(TRANSFORM LIBRARIES REPLACE "^-l" "")
  foreach(result IN LISTS _QUARNIX_RESULTS)
    set(_QUARNIX_${prefix}_${result} "${${result}}" CACHE INTERNAL "")
  endforeach()
  set(${found_var} TRUE PARENT_SCOPE)
endfunction()


# Makes the bytes that CMake's JSON reader gives for a byte the tool writes
# \udcXX (one that is not UTF-8: U+DC80 to U+DCFF, in UTF-8) that byte again.
function(_quarnix_raw_bytes var)
  set(value "${${var}}")
  string(ASCII 237 lead)
  string(FIND "${value}" "${lead}" at)
  if(at EQUAL -1)
    return()
  endif()
  foreach(byte RANGE 128 255)
    math(EXPR second "0xB2 + (${byte} - 128) / 64")
    math(EXPR third "0x80 + ${byte} % 64")
    string(ASCII 237 ${second} ${third} encoded)
    string(ASCII ${byte} raw)
    string(REPLACE "${encoded}" "${raw}" value "${value}")
  endforeach()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# The bytes ';', '[' and ']' of a text, which a CMake list treats as its own,
# stand in as the control bytes 1, 2 and 3 (which JSON text never holds)
# while the text is worked on as a list; then they are put back, a ';' with
# a backslash before it, as separate_arguments leaves one in an element.
macro(_quarnix_stand_ins)
  string(ASCII 1 _quarnix_semicolon)
  string(ASCII 2 _quarnix_open)
  string(ASCII 3 _quarnix_close)
endmacro()

function(_quarnix_stand_in var)
  _quarnix_stand_ins()
  string(REPLACE ";" "${_quarnix_semicolon}" text "${${var}}")
  string(REPLACE "[" "${_quarnix_open}" text "${text}")
  string(REPLACE "]" "${_quarnix_close}" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

function(_quarnix_stand_out var)
  _quarnix_stand_ins()
  # Most texts hold none. (A regular expression that starts with a class of
  # bytes is tried at every byte: a search for each is cheaper.)
  string(FIND "${${var}}" "${_quarnix_semicolon}" semicolon)
  string(FIND "${${var}}" "${_quarnix_open}" open)
  string(FIND "${${var}}" "${_quarnix_close}" close)
  if(semicolon EQUAL -1 AND open EQUAL -1 AND close EQUAL -1)
    return()
  endif()
  string(REPLACE "${_quarnix_semicolon}" "\\;" text "${${var}}")
  string(REPLACE "${_quarnix_open}" "[" text "${text}")
  string(REPLACE "${_quarnix_close}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The strings of a JSON array's text with its stand-ins (nothing for null),
# or the <member> of each of its objects, as a list in <out_var> that keeps
# the stand-ins. An empty string adds nothing, as it adds no word to the
# classic output. Strings with escapes are decoded one by one, the others
# all at once.
function(_quarnix_array_strings out_var array member)
  set(before "")
  if(NOT member STREQUAL "")
    set(before "\"${member}\"[ \t\r\n]*:[ \t\r\n]*")
  endif()
  set(literal [=["(([^"\\]|\\.)*)"]=])
  string(REGEX MATCHALL "${before}${literal}" strings "${array}")
  if(array MATCHES "\\\\")
    _quarnix_decode_strings(strings "${before}" ${strings})
  else()
    string(REGEX REPLACE "${before}${literal}" "\\1" strings "${strings}")
  endif()
  list(REMOVE_ITEM strings "")
  set(${out_var} "${strings}" PARENT_SCOPE)
endfunction()

# The JSON string literals given, each after the text matched by the regular
# expression <before>, decoded, as a list with the stand-ins kept.
function(_quarnix_decode_strings out_var before)
  _quarnix_stand_ins()
  set(strings "")
  foreach(text IN LISTS ARGN)
    if(NOT before STREQUAL "")
      string(REGEX REPLACE "^${before}" "" text "${text}")
    endif()
    string(REPLACE "${_quarnix_semicolon}" ";" text "${text}")
    string(REPLACE "${_quarnix_open}" "[" text "${text}")
    string(REPLACE "${_quarnix_close}" "]" text "${text}")
    string(JSON text GET "[${text}]" 0)
    _quarnix_stand_in(text)
    list(APPEND strings "${text}")
  endforeach()
  set(${out_var} "${strings}" PARENT_SCOPE)
endfunction()

# Sets <ok_var> to TRUE when the text in <text_var>, with the fixed texts of
# the tool's layout replaced, holds no '"' and no line end: nothing of the
# layout is left, the document was in it.
function(_quarnix_layout_cut ok_var text_var)
  string(FIND "${${text_var}}" "\"" quote)
  string(FIND "${${text_var}}" "\n" line_end)
  if(quote EQUAL -1 AND line_end EQUAL -1)
    set(${ok_var} TRUE PARENT_SCOPE)
  else()
    set(${ok_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The strings of a JSON array's text in the tool's layout, as
# _quarnix_array_strings gives them: the array holds the stand-ins, and its
# strings stand one a line, indented by <indent>. Without an escape no
# string holds a '"', so that a few replacements of the fixed texts around
# the strings cut them out, with no regular expression over the long text.
# An array with an escape, or in another layout, is left to
# _quarnix_array_strings. <array_var> names the variable that holds it.
function(_quarnix_layout_strings out_var array_var indent)
  _quarnix_stand_ins()
  set(strings "")
  string(FIND "${${array_var}}" "\\" escape)
  if(NOT escape EQUAL -1)
    _quarnix_array_strings(strings "${${array_var}}" "")
  elseif(NOT "${${array_var}}" STREQUAL "${_quarnix_open}${_quarnix_close}")
    string(SUBSTRING "${indent}" 2 -1 outer)
    string(REPLACE "${_quarnix_open}\n${indent}\"" "" strings "${${array_var}}")
    string(REPLACE "\"\n${outer}${_quarnix_close}" "" strings "${strings}")
    string(REPLACE "\",\n${indent}\"" ";" strings "${strings}")
    _quarnix_layout_cut(cut strings)
    if(NOT cut)
      _quarnix_array_strings(strings "${${array_var}}" "")
    endif()
    list(REMOVE_ITEM strings "")
  endif()
  set(${out_var} "${strings}" PARENT_SCOPE)
endfunction()

# The indexes of a JSON array, as a list (empty for an empty array).
function(_quarnix_json_indexes out_var array)
  string(JSON count LENGTH "${array}")
  set(indexes "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      list(APPEND indexes ${index})
    endforeach()
  endif()
  set(${out_var} "${indexes}" PARENT_SCOPE)
endfunction()

# The messages of the errors of the document that spoil the <scope> answer,
# in order.
function(_quarnix_document_errors out_var document scope)
  string(JSON errors GET "${document}" errors)
  _quarnix_json_indexes(indexes "${errors}")
  set(text "")
  foreach(index IN LISTS indexes)
    string(JSON fails GET "${errors}" ${index} fails)
    if(fails MATCHES "\"${scope}\"")
      # From the document's own text, which keeps every byte.
      string(JSON message GET "${document}" errors ${index} message)
      _quarnix_raw_bytes(message)
      string(APPEND text "${message}")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The strings of the array at <path> in the document, or the <member> of each
# of its objects, read one at a time from the document's own text: CMake
# writes a text it has read again with U+FFFD for the escape of a byte that
# is not UTF-8, which reading the document itself keeps. As a list whose
# elements hold each ';' with a backslash before it, as _quarnix_stand_out
# leaves them.
function(_quarnix_exact_strings out_var document member)
  set(strings "")
  string(JSON type TYPE "${document}" ${ARGN})
  if(NOT type STREQUAL "ARRAY")
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  string(JSON array GET "${document}" ${ARGN})
  _quarnix_json_indexes(indexes "${array}")
  foreach(index IN LISTS indexes)
    string(JSON text GET "${document}" ${ARGN} ${index} ${member})
    _quarnix_raw_bytes(text)
    string(REPLACE ";" "\\;" text "${text}")
    if(NOT text STREQUAL "")
      list(APPEND strings "${text}")
    endif()
  endforeach()
  set(${out_var} "${strings}" PARENT_SCOPE)
endfunction()

# The text of the member <name> of an object in a document of the tool,
# cut from its lines: the tool writes each member of an object on a line of
# its own, indented by <indent>, and no string holds a line end. Empty when
# the member is not there. <text_var> names the variable that holds the
# object's text: a long text costs a function call a copy for each of the
# variables that hold its arguments.
function(_quarnix_member_text out_var text_var indent name)
  set(value "")
  set(start_text "\n${indent}\"${name}\": ")
  string(FIND "${${text_var}}" "${start_text}" start)
  if(NOT start EQUAL -1)
    string(LENGTH "${start_text}" skip)
    math(EXPR start "${start} + ${skip}")
    string(SUBSTRING "${${text_var}}" ${start} -1 value)
    # It ends before the next member, or before the end of its object.
    string(FIND "${value}" ",\n${indent}\"" end)
    if(end EQUAL -1)
      string(SUBSTRING "${indent}" 2 -1 outer)
      string(FIND "${value}" "\n${outer}}" end)
    endif()
    string(SUBSTRING "${value}" 0 ${end} value)
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# The results of a document whose layout is not the tool's own: every string
# read through CMake's JSON reader from the document itself.
function(_quarnix_document_results prefix files_var document mode)
  foreach(result IN LISTS _QUARNIX_RESULTS)
    if(result STREQUAL "VERSION")
      string(JSON ${result} GET "${document}" query 0 version_found)
      _quarnix_raw_bytes(${result})
    else()
      _quarnix_exact_strings(${result} "${document}" "" ${mode} ${_QUARNIX_VIEW_${result}})
    endif()
    set(${result} "${${result}}" PARENT_SCOPE)
  endforeach()
  _quarnix_exact_strings(files "${document}" "" files)
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()

# The results of a document in the tool's own layout (each member of an
# object on a line of its own, indented by two blanks a level, and no line
# end inside a string): the document is cut at the lines of its members, and
# the views of <mode> are taken apart at theirs, with few commands over the
# long texts. <ok_var> is FALSE for a document in another layout.
# <document_var> names the variable that holds the document.
function(_quarnix_cut_results ok_var files_var document_var mode)
  set(${ok_var} FALSE PARENT_SCOPE)
  string(FIND "${${document_var}}" "\n  \"${mode}\": {\n" front_end)
  string(FIND "${${document_var}}" ",\n  \"packages\": " views_end)
  if(front_end EQUAL -1 OR views_end LESS front_end)
    return()
  endif()
  # The front without the ',' that ends it, closed.
  math(EXPR length "${front_end} - 1")
  string(SUBSTRING "${${document_var}}" 0 ${length} front)
  string(APPEND front "\n}")
  string(LENGTH "\n  \"${mode}\": " skip)
  math(EXPR views_start "${front_end} + ${skip}")
  math(EXPR length "${views_end} - ${views_start}")
  string(SUBSTRING "${${document_var}}" ${views_start} ${length} views)

  # The request, the files and their digests, from the short front.
  _quarnix_member_text(query front "  " query)
  string(JSON VERSION ERROR_VARIABLE unreadable GET "${query}" 0 version_found)
  if(unreadable)
    return()
  endif()
  _quarnix_member_text(files front "  " files)
  _quarnix_stand_in(files)
  _quarnix_layout_strings(files files "    ")
  _quarnix_stand_out(files)

  _quarnix_stand_in(views)
  _quarnix_cut_views(cut views)
  if(NOT cut)
    _quarnix_split_views(views)
  endif()
  foreach(result IN LISTS _QUARNIX_RESULTS ITEMS files)
    set(${result} "${${result}}" PARENT_SCOPE)
  endforeach()
  set(${ok_var} TRUE PARENT_SCOPE)
endfunction()

# Makes each view of a link mode in the form of its texts alone, one line
# each ("cflags": ["-I/a", "-DB"]), in the variable <var>, an array of one
# string, its strings joined by ';' ("cflags": ["-I/a;-DB"]; an empty one
# or null: [""]), which the regular expression of the views takes apart.
# <open> and <close> are the arrays' brackets as the text writes them.
macro(_quarnix_one_string_views var open close)
  string(REPLACE "\", \"" ";" ${var} "${${var}}")
  string(REPLACE "\": ${open}${close}" "\": ${open}\"\"${close}" ${var} "${${var}}")
  # A view that a failure spoils (null) holds nothing.
  string(REPLACE "\": null" "\": ${open}\"\"${close}" ${var} "${${var}}")
endmacro()

# The views of a link mode's object in the form of its texts alone, with
# the stand-ins, all at once (_quarnix_one_string_views). Sets every result but
# VERSION in the caller, and <ok_var> to FALSE (setting nothing else) for
# views that hold an escape or stand in another layout. Few commands, none
# over the whole text as a list.
function(_quarnix_cut_views ok_var views_var)
  set(${ok_var} FALSE PARENT_SCOPE)
  string(FIND "${${views_var}}" "\\" escape)
  if(NOT escape EQUAL -1)
    return()
  endif()
  _quarnix_stand_ins()
  string(REPLACE "{\n    \"" "" views "${${views_var}}")
  _quarnix_one_string_views(views "${_quarnix_open}" "${_quarnix_close}")
  if(NOT views MATCHES "${_QUARNIX_VIEWS_REGEX_STAND_INS}")
    return()
  endif()
  foreach(result IN LISTS _QUARNIX_FLAG_RESULTS)
    set(${result} "${CMAKE_MATCH_${_QUARNIX_VIEW_MATCH_${result}}}")
  endforeach()
  foreach(result IN LISTS _QUARNIX_FLAG_RESULTS)
    list(REMOVE_ITEM ${result} "")
    _quarnix_stand_out(${result})
    set(${result} "${${result}}" PARENT_SCOPE)
  endforeach()
  set(${ok_var} TRUE PARENT_SCOPE)
endfunction()

# The views of a link mode's object in the form of its texts alone (with the
# stand-ins), one by one, each through _quarnix_array_strings. Sets every
# result but VERSION in the caller.
function(_quarnix_split_views views_var)
  string(REPLACE ",\n    \"" ";\"" views "${${views_var}}")
  foreach(view IN LISTS views)
    if(view MATCHES "^[{\n ]*\"([a-zA-Z_]+)\": ")
      string(LENGTH "${CMAKE_MATCH_0}" skip)
      string(SUBSTRING "${view}" ${skip} -1 view_${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(result IN LISTS _QUARNIX_RESULTS)
    if(NOT result STREQUAL "VERSION")
      _quarnix_array_strings(strings "${view_${_QUARNIX_VIEW_${result}}}" "")
      _quarnix_stand_out(strings)
      set(${result} "${strings}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Stores the results of a document in the tool's own layout (<document_var>
# names the variable that holds it) for the link mode <mode> in the cache
# as _QUARNIX_<prefix>_<result>, with the package files it read as
# _QUARNIX_<prefix>_FILES, their stamp as _QUARNIX_<prefix>_STAMP (the
# SHA-256 of the text of file_stamps, which _quarnix_files_stamp makes
# again from the files) and those of them stamped with their digest as
# _QUARNIX_<prefix>_DIGESTED. A few commands over the texts do it, none over
# the packages: VERSION comes from the first request's line, and a few
# replacements of the fixed texts around the strings of the views turn them
# into the arguments of cmake_parse_arguments. Sets <ok_var> to FALSE (and
# stores nothing) for a document in another layout, or whose files or views
# hold an escape, a ';', a '[' or ']', or an empty string: the other readers
# take those.
function(_quarnix_cut_answer ok_var prefix document_var mode)
  set(${ok_var} FALSE PARENT_SCOPE)
  # The members before the packages, by their lines.
  if(NOT ${document_var} MATCHES "${_QUARNIX_ANSWER_REGEX_${mode}}")
    return()
  endif()
  set(version "${CMAKE_MATCH_1}")
  set(files "${CMAKE_MATCH_2}")
  set(stamps "${CMAKE_MATCH_3}")
  set(views "${CMAKE_MATCH_4}")
  # An empty string adds no word to the classic output: the other readers
  # drop it.
  string(FIND "${views}" "\"\"" empty)
  if(NOT empty EQUAL -1)
    return()
  endif()
  # The views taken apart by their regular expression ('[' and ']' are
  # only bytes in their strings).
  _quarnix_one_string_views(views "[" "]")
  if(NOT views MATCHES "${_QUARNIX_VIEWS_REGEX}")
    return()
  endif()
  # The results that drop a flag's front, in their submatches: each string
  # starts after a ';' but the first, and none holds one.
  foreach(result IN LISTS _QUARNIX_PREFIXED_RESULTS)
    set(match CMAKE_MATCH_${_QUARNIX_VIEW_MATCH_${result}})
    string(REPLACE ";${_QUARNIX_PREFIX_${result}}" ";" strings ";${${match}}")
    string(SUBSTRING "${strings}" 1 -1 ${match})
  endforeach()
  foreach(result IN LISTS _QUARNIX_FLAG_RESULTS)
    set(_QUARNIX_${prefix}_${result} "${CMAKE_MATCH_${_QUARNIX_VIEW_MATCH_${result}}}"
        CACHE INTERNAL "")
  endforeach()
  set(_QUARNIX_${prefix}_VERSION "${version}" CACHE INTERNAL "")

  string(REPLACE "\",\n    \"" ";" files "${files}")
  set(digested "")
  string(FIND "${stamps}" "\"sha256\"" digest)
  if(NOT digest EQUAL -1)
    # The files of the entries with a digest, by their places.
    string(REPLACE ",\n    " ";" entries "${stamps}")
    foreach(file entry IN ZIP_LISTS files entries)
      if(entry MATCHES "\"sha256\"")
        list(APPEND digested "${file}")
      endif()
    endforeach()
  endif()
  string(SHA256 stamp "${stamps}")
  set(_QUARNIX_${prefix}_FILES "${files}" CACHE INTERNAL "")
  set(_QUARNIX_${prefix}_STAMP "${stamp}" CACHE INTERNAL "")
  set(_QUARNIX_${prefix}_DIGESTED "${digested}" CACHE INTERNAL "")
  set(${ok_var} TRUE PARENT_SCOPE)
endfunction()

# Stores every result of the document (in the variable <document_var>) for
# the link mode <mode> (shared or static) as _quarnix_cut_answer does, for a
# document that it does not take: without their stamp from the answer, every
# file is checked by its digest.
function(_quarnix_store_document prefix document_var mode)
  _quarnix_cut_results(cut files ${document_var} ${mode})
  if(cut)
    # Only a document with a byte that is not UTF-8 has its escape.
    string(FIND "${${document_var}}" "\\udc" escaped)
    if(NOT escaped EQUAL -1)
      foreach(result IN LISTS _QUARNIX_RESULTS ITEMS files)
        _quarnix_raw_bytes(${result})
      endforeach()
    endif()
  else()
    _quarnix_document_results(${prefix} files "${${document_var}}" ${mode})
  endif()
  foreach(result IN LISTS _QUARNIX_RESULTS)
    if(DEFINED _QUARNIX_PREFIX_${result})
      list(TRANSFORM ${result} REPLACE "^${_QUARNIX_PREFIX_${result}}" "")
    endif()
    set(_QUARNIX_${prefix}_${result} "${${result}}" CACHE INTERNAL "")
  endforeach()
  _quarnix_files_stamp(stamp "${files}" "${files}")
  set(_QUARNIX_${prefix}_FILES "${files}" CACHE INTERNAL "")
  set(_QUARNIX_${prefix}_STAMP "${stamp}" CACHE INTERNAL "")
  set(_QUARNIX_${prefix}_DIGESTED "${files}" CACHE INTERNAL "")
endfunction()

# Where the answer of a check is kept for quarnix_get_variable.
function(_quarnix_document_path out_var prefix)
  set(${out_var} "${CMAKE_BINARY_DIR}/CMakeFiles/Quarnix/${prefix}.answer" PARENT_SCOPE)
endfunction()

# Sets <out_var> to the field <name> of the answer of --cmake-answer in the
# variable <answer_var>.
function(_quarnix_answer_field out_var answer_var name)
  foreach(field value IN ZIP_LISTS _QUARNIX_ANSWER_FIELDS ${answer_var})
    if(field STREQUAL name)
      set(${out_var} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# One run of the tool (--cmake-answer) for every result, stored in the cache
# as _QUARNIX_<prefix>_<result> with the package files the answer read
# (_QUARNIX_<prefix>_FILES, _STAMP, _DIGESTED), and its answer kept for
# quarnix_get_variable; sets <found_var> to TRUE. When a module is missing,
# sets <found_var> to FALSE and <errors_var> to the tool's message, and
# stores nothing. <mode> is the link mode (shared or static); options and
# modules are lists. The search path and the command are those the check
# settled for its signature. A tool without --cmake-answer is asked with
# --json.
function(_quarnix_query prefix found_var errors_var mode options modules)
  # The answer goes straight to its file: reading a file costs CMake less
  # than taking a long output.
  set(directory "${CMAKE_BINARY_DIR}/CMakeFiles/Quarnix")
  set(path "${directory}/${prefix}.answer")
  file(MAKE_DIRECTORY "${directory}")
  set(launcher ${_quarnix_check_launcher})
  if(_quarnix_check_assignments)
    # env(1), since CMake cannot give a child a variable set to the empty text.
    set(launcher env ${_quarnix_check_assignments} ${launcher})
  endif()
  execute_process(COMMAND ${launcher} "${Quarnix_EXECUTABLE}" ${_quarnix_check_target_args}
                          --cmake-answer ${options} ${modules}
                  RESULT_VARIABLE status
                  ERROR_VARIABLE errors
                  OUTPUT_FILE "${path}")
  file(READ "${path}" answer)
  # An answer that brackets keep from being a list is asked with --json, and
  # so is one of a tool without --cmake-answer.
  if(answer STREQUAL "json\n" OR (answer STREQUAL "" AND errors MATCHES "--cmake-answer"))
    _quarnix_query_json(${prefix} found errors ${mode} "${options}" "${modules}" "${path}"
                        "${launcher}")
    set(${found_var} ${found} PARENT_SCOPE)
    set(${errors_var} "${errors}" PARENT_SCOPE)
    return()
  endif()
  if(status STREQUAL "0")
    # The fields in their order, each the text of its variable; a long text
    # costs CMake a few instructions a byte at each command that takes it,
    # so that the answer is taken apart once, by the loop.
    foreach(name value IN ZIP_LISTS _QUARNIX_ANSWER_FIELDS answer)
      if(name STREQUAL "ERRORS")
        break()
      endif()
      set(_QUARNIX_${prefix}_${name} "${value}" CACHE INTERNAL "")
    endforeach()
    set(${found_var} TRUE PARENT_SCOPE)
    return()
  endif()
  set(messages "${errors}")
  if(answer MATCHES "^[0-9a-f]+;")
    _quarnix_answer_field(messages answer ERRORS)
  endif()
  file(REMOVE "${path}")
  _quarnix_failure_message(errors "${status}" "${messages}" "${modules}")
  set(${found_var} FALSE PARENT_SCOPE)
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

# _quarnix_query for a tool without --cmake-answer: one run of --json, its
# document kept in <path> for quarnix_get_variable. <launcher> is the command
# before the tool.
function(_quarnix_query_json prefix found_var errors_var mode options modules path launcher)
  execute_process(COMMAND ${launcher} "${Quarnix_EXECUTABLE}" ${_quarnix_check_target_args} --json
                          "--json-members=${_QUARNIX_MEMBERS_${mode}}" ${options} ${modules}
                  RESULT_VARIABLE status
                  ERROR_VARIABLE errors
                  OUTPUT_FILE "${path}")
  file(READ "${path}" document)
  if(status STREQUAL "0" AND document MATCHES "^{")
    _quarnix_cut_answer(cut ${prefix} document ${mode})
    if(NOT cut)
      _quarnix_store_document(${prefix} document ${mode})
    endif()
    set(${found_var} TRUE PARENT_SCOPE)
    return()
  elseif(NOT document MATCHES "^{")
    file(REMOVE "${path}")
    if(errors MATCHES "--json")
      _quarnix_query_separately(${prefix} found errors "${options}" "${modules}")
      if(found)
        _quarnix_files_stamp(stamp "" "")
        set(_QUARNIX_${prefix}_FILES "" CACHE INTERNAL "")
        set(_QUARNIX_${prefix}_STAMP "${stamp}" CACHE INTERNAL "")
        set(_QUARNIX_${prefix}_DIGESTED "" CACHE INTERNAL "")
      endif()
      set(${found_var} ${found} PARENT_SCOPE)
      set(${errors_var} "${errors}" PARENT_SCOPE)
      return()
    endif()
    _quarnix_failure_message(errors "${status}" "${errors}" "${modules}")
  else()
    set(scope shared_cflags)
    if(mode STREQUAL "static")
      set(scope static)
    endif()
    _quarnix_document_errors(messages "${document}" ${scope})
    _quarnix_failure_message(errors "${status}" "${messages}" "${modules}")
  endif()
  set(${found_var} FALSE PARENT_SCOPE)
  set(${errors_var} "${errors}" PARENT_SCOPE)
endfunction()

# The C library's parts, the compiler's support libraries and the C++
# runtimes. Their static archives do not link into a program that loads the
# shared C library (libm.a needs the dynamic loader's internals), and the
# linker finds them without a -L directory.
set(_QUARNIX_RUNTIME_LIBRARIES
    c m dl pthread rt util resolv anl mvec nsl BrokenLocale
    gcc gcc_s gcc_eh atomic stdc++ stdc++fs supc++ c++ c++abi unwind)

# Sets names_var to the names of the toolchain's own libraries and dirs_var
# to the compiler's own library directories, for the enabled languages.
function(_quarnix_toolchain_runtime names_var dirs_var)
  set(names ${_QUARNIX_RUNTIME_LIBRARIES})
  set(dirs "")
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  foreach(language IN LISTS languages)
    foreach(library IN LISTS CMAKE_${language}_IMPLICIT_LINK_LIBRARIES)
      if(library MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")
        list(APPEND names "${library}")
      endif()
    endforeach()
    foreach(dir IN LISTS CMAKE_${language}_IMPLICIT_LINK_DIRECTORIES)
      if(EXISTS "${dir}/${CMAKE_STATIC_LIBRARY_PREFIX}gcc${CMAKE_STATIC_LIBRARY_SUFFIX}")
        file(REAL_PATH "${dir}" dir)
        list(APPEND dirs "${dir}")
      endif()
    endforeach()
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${dirs_var} "${dirs}" PARENT_SCOPE)
endfunction()

# The libraries for a target: each name found in the directories becomes the
# library's full path (the static archive first when static is true, the
# shared library otherwise, each directory in order); other names stay, and
# so do the toolchain's own libraries.
function(_quarnix_library_paths out_var static names dirs)
  _quarnix_toolchain_runtime(runtime_names runtime_dirs)
  set(paths "")
  foreach(name IN LISTS names)
    if(name IN_LIST runtime_names)
      list(APPEND paths "${name}")
      continue()
    endif()
    # find_library keeps a variable that is set, even to the empty text.
    unset(found)
    if(dirs)
      if(static)
        set(archive "${CMAKE_STATIC_LIBRARY_PREFIX}${name}${CMAKE_STATIC_LIBRARY_SUFFIX}")
        find_library(found NAMES "${archive}" "${name}" PATHS ${dirs} NO_DEFAULT_PATH NO_CACHE)
      else()
        find_library(found NAMES "${name}" NAMES_PER_DIR PATHS ${dirs} NO_DEFAULT_PATH NO_CACHE)
      endif()
    endif()
    if(found)
      get_filename_component(found_dir "${found}" DIRECTORY)
      file(REAL_PATH "${found_dir}" found_dir)
    endif()
    if(found AND NOT found_dir IN_LIST runtime_dirs)
      list(APPEND paths "${found}")
    else()
      list(APPEND paths "${name}")
    endif()
  endforeach()
  set(${out_var} "${paths}" PARENT_SCOPE)
endfunction()

# Joins each option that takes its argument as the next word with that word
# ("SHELL:-isystem /dir"), so that CMake's removal of repeated options keeps
# the pair whole.
function(_quarnix_keep_pairs out_var)
  set(joined "")
  set(pending "")
  foreach(word IN LISTS ARGN)
    if(pending)
      string(REGEX REPLACE "([\\\\\"])" "\\\\\\1" quoted "${word}")
      list(APPEND joined "SHELL:${pending} \"${quoted}\"")
      set(pending "")
    elseif(word MATCHES "^-(framework|idirafter|isystem|iquote|include|imacros|Xlinker|Xpreprocessor)$")
      set(pending "${word}")
    else()
      list(APPEND joined "${word}")
    endif()
  endforeach()
  if(pending)
    list(APPEND joined "${pending}")
  endif()
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

function(_quarnix_imported_target prefix static global)
  set(target "Quarnix::${prefix}")
  if(NOT TARGET "${target}")
    if(global)
      add_library("${target}" INTERFACE IMPORTED GLOBAL)
    else()
      add_library("${target}" INTERFACE IMPORTED)
    endif()
  endif()
  _quarnix_library_paths(libraries "${static}" "${_QUARNIX_${prefix}_LIBRARIES}"
                         "${_QUARNIX_${prefix}_LIBRARY_DIRS}")
  _quarnix_keep_pairs(compile_options ${_QUARNIX_${prefix}_CFLAGS_OTHER})
  _quarnix_keep_pairs(link_options ${_QUARNIX_${prefix}_LDFLAGS_OTHER})
  set_target_properties("${target}" PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_QUARNIX_${prefix}_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${compile_options}"
    INTERFACE_LINK_DIRECTORIES "${_QUARNIX_${prefix}_LIBRARY_DIRS}"
    INTERFACE_LINK_LIBRARIES "${libraries}"
    INTERFACE_LINK_OPTIONS "${link_options}")
endfunction()

# Sets <prefix>_FOUND (here too) and every result in the caller's caller,
# from the cache, or empty when not found.
macro(_quarnix_publish prefix found)
  set(${prefix}_FOUND ${found} PARENT_SCOPE)
  set(${prefix}_FOUND ${found})
  if(${found})
    foreach(_quarnix_result IN LISTS _QUARNIX_RESULTS)
      set(${prefix}_${_quarnix_result} "${_QUARNIX_${prefix}_${_quarnix_result}}" PARENT_SCOPE)
    endforeach()
  else()
    foreach(_quarnix_result IN LISTS _QUARNIX_RESULTS)
      set(${prefix}_${_quarnix_result} "" PARENT_SCOPE)
    endforeach()
  endif()
endmacro()

function(quarnix_check_modules prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REQUIRED;QUIET;STATIC;IMPORTED_TARGET;GLOBAL" "" "")
  set(modules "${arg_UNPARSED_ARGUMENTS}")
  if(NOT modules)
    message(FATAL_ERROR "quarnix_check_modules(${prefix}): no module given")
  endif()
  if(arg_GLOBAL AND NOT arg_IMPORTED_TARGET)
    message(FATAL_ERROR "quarnix_check_modules(${prefix}): GLOBAL needs IMPORTED_TARGET")
  endif()
  set(options "")
  set(mode shared)
  if(arg_STATIC)
    set(options --static)
    set(mode static)
  endif()

  set(request ${options} ${modules})
  _quarnix_signature(signature request)
  set(unchanged FALSE)
  if(signature STREQUAL "${_QUARNIX_${prefix}_SIGNATURE}")
    _quarnix_files_stamp(stamp "${_QUARNIX_${prefix}_FILES}" "${_QUARNIX_${prefix}_DIGESTED}")
    if(stamp STREQUAL "${_QUARNIX_${prefix}_STAMP}")
      set(unchanged TRUE)
    endif()
  endif()
  if(unchanged)
    _quarnix_publish(${prefix} TRUE)
  else()
    if(NOT arg_QUIET)
      list(JOIN modules ", " modules_text)
      message(CHECK_START "Checking for ${modules_text}")
    endif()
    _quarnix_query(${prefix} found errors ${mode} "${options}" "${modules}")
    if(found)
      set(_QUARNIX_${prefix}_SIGNATURE "${signature}" CACHE INTERNAL "")
      _quarnix_publish(${prefix} TRUE)
      if(NOT arg_QUIET)
        message(CHECK_PASS "found, version ${_QUARNIX_${prefix}_VERSION}")
      endif()
    else()
      unset(_QUARNIX_${prefix}_SIGNATURE CACHE)
      unset(_QUARNIX_${prefix}_FILES CACHE)
      _quarnix_document_path(path ${prefix})
      file(REMOVE "${path}")
      _quarnix_publish(${prefix} FALSE)
      if(NOT arg_QUIET)
        message(CHECK_FAIL "not found")
      endif()
      # Indented lines are printed as they are, not reflowed.
      string(STRIP "${errors}" errors)
      string(REPLACE "\n" "\n  " errors "  ${errors}")
      if(arg_REQUIRED)
        message(FATAL_ERROR "${errors}")
      elseif(NOT arg_QUIET)
        message(STATUS "${errors}")
      endif()
    endif()
  endif()

  if(${prefix}_FOUND)
    # Editing, upgrading or removing one of the files configures again. (The
    # list as one argument: CMake need not take it apart to append it.)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "$CACHE{_QUARNIX_${prefix}_FILES}")
    set_property(GLOBAL APPEND PROPERTY _QUARNIX_FOUND_PREFIXES ${prefix})
    if(arg_IMPORTED_TARGET)
      _quarnix_imported_target(${prefix} "${arg_STATIC}" "${arg_GLOBAL}")
    endif()
  endif()
endfunction()

# The value of <variable> for <module> as a check of this configure that
# found the module read it, in <out_var>; <known_var> is FALSE when no check
# answers it. The global variables come first, as for the tool; qxfiledir
# is left to the tool.
function(_quarnix_checked_variable out_var known_var module variable)
  set(${known_var} FALSE PARENT_SCOPE)
  if(variable STREQUAL "qxfiledir")
    return()
  endif()
  get_property(prefixes GLOBAL PROPERTY _QUARNIX_FOUND_PREFIXES)
  foreach(prefix IN LISTS prefixes)
    _quarnix_document_path(path ${prefix})
    if(NOT EXISTS "${path}")
      continue()
    endif()
    file(READ "${path}" document)
    if(NOT document MATCHES "^{")
      _quarnix_answer_field(document document DOCUMENT)
    endif()
    _quarnix_document_variable(value known "${document}" "${module}" "${variable}")
    if(known)
      set(${out_var} "${value}" PARENT_SCOPE)
      set(${known_var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The variable's value in a document whose query names the module; <known_var>
# is FALSE when the query does not name it.
function(_quarnix_document_variable out_var known_var document module variable)
  set(${known_var} FALSE PARENT_SCOPE)
  string(JSON query ERROR_VARIABLE unreadable GET "${document}" query)
  if(unreadable)
    return()
  endif()
  _quarnix_json_indexes(indexes "${query}")
  set(key "")
  foreach(index IN LISTS indexes)
    string(JSON name GET "${document}" query ${index} name)
    _quarnix_raw_bytes(name)
    if(name STREQUAL module)
      string(JSON key GET "${document}" query ${index} package)
      break()
    endif()
  endforeach()
  if(key STREQUAL "")
    return()
  endif()
  set(value "")
  string(JSON value ERROR_VARIABLE missing GET "${document}" global_variables "${variable}")
  if(missing)
    set(value "")
    # From the document's own text, which keeps every byte; the requested
    # package comes first unless a package before it requires it.
    string(JSON packages GET "${document}" packages)
    _quarnix_json_indexes(indexes "${packages}")
    foreach(index IN LISTS indexes)
      string(JSON package_key GET "${document}" packages ${index} key)
      if(package_key STREQUAL key)
        string(JSON value ERROR_VARIABLE missing GET "${document}" packages ${index} variables
               "${variable}")
        if(missing)
          set(value "")
        endif()
        break()
      endif()
    endforeach()
  endif()
  _quarnix_raw_bytes(value)
  # As the tool's output, which loses its trailing whitespace.
  string(REGEX REPLACE "[ \t\r\n]+$" "" value "${value}")
  set(${out_var} "${value}" PARENT_SCOPE)
  set(${known_var} TRUE PARENT_SCOPE)
endfunction()

function(quarnix_get_variable out_var module variable)
  _quarnix_checked_variable(value known "${module}" "${variable}")
  if(known)
    set(${out_var} "${value}" PARENT_SCOPE)
    return()
  endif()
  _quarnix_run(run "--variable=${variable}" "${module}")
  if(NOT run_status STREQUAL "0")
    set(run_output "")
  endif()
  set(${out_var} "${run_output}" PARENT_SCOPE)
endfunction()
