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
# The tool runs again at a later configure only when the arguments, the tool,
# the search path (the environment variables QUARNIX_PATH and
# QUARNIX_LIBDIR) or the target and sysroot of a cross build changed; results
# that were found are kept in the cache.
#
#   quarnix_get_variable(<out-var> <module> <variable>)
#
# Sets <out-var> to the value of a variable of a module's package file, or to
# an empty text when the module or the variable does not exist.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/QuarnixCrossBuild.cmake")

set(_QUARNIX_RESULTS
    VERSION CFLAGS INCLUDE_DIRS CFLAGS_OTHER LDFLAGS LIBRARY_DIRS LIBRARIES LDFLAGS_OTHER)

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

# Runs the tool with the arguments (for the target in a cross build, see
# QuarnixCrossBuild.cmake). Sets <out>_status (the exit status, or the
# reason it could not run), <out>_output (standard output without its line
# end) and <out>_errors (standard error).
function(_quarnix_run out)
  _quarnix_cross_command(launcher target_args)
  execute_process(COMMAND ${launcher} "${Quarnix_EXECUTABLE}" ${target_args} ${ARGN}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out}_status "${status}" PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

# The tool's flags for one option as a list: the words of its output, which
# the tool escapes for a POSIX shell.
function(_quarnix_flags out_var option)
  _quarnix_run(run ${option} ${ARGN})
  separate_arguments(words UNIX_COMMAND "${run_output}")
  set(${out_var} "${words}" PARENT_SCOPE)
endfunction()

# What the results depend on besides the package files themselves.
function(_quarnix_signature out_var)
  set(libdir "(unset)")
  if(DEFINED ENV{QUARNIX_LIBDIR})
    set(libdir "=$ENV{QUARNIX_LIBDIR}")
  endif()
  _quarnix_cross_command(launcher target_args)
  string(SHA256 signature
         "${Quarnix_EXECUTABLE}\n${ARGN}\nQUARNIX_PATH=$ENV{QUARNIX_PATH}\nQUARNIX_LIBDIR${libdir}\n${launcher}\n${target_args}")
  set(${out_var} "${signature}" PARENT_SCOPE)
endfunction()

# Runs the tool for every result and stores them in the cache as
# _QUARNIX_<prefix>_<result>; sets <found_var> to TRUE. When a module is
# missing, sets <found_var> to FALSE and <errors_var> to the tool's message,
# and stores nothing. options and modules are lists.
function(_quarnix_query prefix found_var errors_var options modules)
  _quarnix_run(exists --print-errors --exists ${options} ${modules})
  if(NOT exists_status STREQUAL "0")
    set(errors "${exists_errors}")
    if(NOT exists_status MATCHES "^[0-9]+$")
      set(errors "${Quarnix_EXECUTABLE}: ${exists_status}")
    elseif(errors STREQUAL "")
      set(errors "${Quarnix_EXECUTABLE} exited with status ${exists_status}")
    endif()
    foreach(module IN LISTS modules)
      _quarnix_operator_hint(hint "${module}")
      if(hint)
        string(STRIP "${errors}" errors)
        string(APPEND errors "\n${hint}")
      endif()
    endforeach()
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
  _quarnix_library_paths(libraries "${static}" "${${prefix}_LIBRARIES}" "${${prefix}_LIBRARY_DIRS}")
  _quarnix_keep_pairs(compile_options ${${prefix}_CFLAGS_OTHER})
  _quarnix_keep_pairs(link_options ${${prefix}_LDFLAGS_OTHER})
  set_target_properties("${target}" PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${prefix}_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${compile_options}"
    INTERFACE_LINK_DIRECTORIES "${${prefix}_LIBRARY_DIRS}"
    INTERFACE_LINK_LIBRARIES "${libraries}"
    INTERFACE_LINK_OPTIONS "${link_options}")
endfunction()

# Sets <prefix>_FOUND and every result in the caller's caller, from the
# cache, or empty when not found.
macro(_quarnix_publish prefix found)
  set(${prefix}_FOUND ${found} PARENT_SCOPE)
  set(${prefix}_FOUND ${found})
  foreach(_quarnix_result IN LISTS _QUARNIX_RESULTS)
    if(${found})
      set(${prefix}_${_quarnix_result} "${_QUARNIX_${prefix}_${_quarnix_result}}")
    else()
      set(${prefix}_${_quarnix_result} "")
    endif()
    set(${prefix}_${_quarnix_result} "${${prefix}_${_quarnix_result}}" PARENT_SCOPE)
  endforeach()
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
  if(arg_STATIC)
    set(options --static)
  endif()
  list(JOIN modules ", " modules_text)

  _quarnix_signature(signature ${options} ${modules})
  if(signature STREQUAL "${_QUARNIX_${prefix}_SIGNATURE}")
    _quarnix_publish(${prefix} TRUE)
  else()
    if(NOT arg_QUIET)
      message(CHECK_START "Checking for ${modules_text}")
    endif()
    _quarnix_query(${prefix} found errors "${options}" "${modules}")
    if(found)
      set(_QUARNIX_${prefix}_SIGNATURE "${signature}" CACHE INTERNAL "")
      _quarnix_publish(${prefix} TRUE)
      if(NOT arg_QUIET)
        message(CHECK_PASS "found, version ${${prefix}_VERSION}")
      endif()
    else()
      unset(_QUARNIX_${prefix}_SIGNATURE CACHE)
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

  if(${prefix}_FOUND AND arg_IMPORTED_TARGET)
    _quarnix_imported_target(${prefix} "${arg_STATIC}" "${arg_GLOBAL}")
  endif()
endfunction()

function(quarnix_get_variable out_var module variable)
  _quarnix_run(run "--variable=${variable}" "${module}")
  if(NOT run_status STREQUAL "0")
    set(run_output "")
  endif()
  set(${out_var} "${run_output}" PARENT_SCOPE)
endfunction()
