# Writing the package file of a library this project installs.
#
#   quarnix_install_package_file(<name>
#     NAME <text> VERSION <version> DESCRIPTION <text> [URL <url>]
#     [REQUIRES <requirement>...] [REQUIRES_PRIVATE <requirement>...]
#     [CONFLICTS <requirement>...] [TARGETS <target>...]
#     [CFLAGS <flag>...] [LIBS <flag>...] [LIBS_PRIVATE <flag>...]
#     [DESTINATION <dir>])
#
# Installs <name>.qx into DESTINATION (default: <libdir>/quarnix; a relative
# directory is under the install prefix). The file is written at install
# time, for the configuration being installed and the prefix installed to.
#
# Each <requirement> is one package, "NAME" or "NAME OP VERSION" with blanks
# around OP (one written without them stops with a hint, from
# _quarnix_operator_hint of QuarnixCheckModules.cmake). TARGETS
# are shared, static or interface libraries of this project; their install
# interface gives the flags: every directory of INTERFACE_INCLUDE_DIRECTORIES
# ($<BUILD_INTERFACE:...> parts dropped, $<INSTALL_INTERFACE:...> parts kept,
# relative ones under the prefix) becomes an -I flag, every entry of
# INTERFACE_COMPILE_DEFINITIONS a -D flag, and a library -L<libdir> (the
# directory install(TARGETS) uses by default) with -l<output name>. The names
# a static library links (plain names, not targets or paths) go to
# Libs.private. CFLAGS, LIBS and LIBS_PRIVATE follow, each flag one argument
# as given, written so that the file yields it unchanged.
#
# The file names its directories through ${prefix}, given relative to the
# file's own directory (${qxfiledir}) when DESTINATION is under the prefix,
# so the installed tree can be moved. Directories that quarnix counts as
# system directories are left out; fields with no value are left out, and
# so are variables that no field uses.

include_guard(GLOBAL)
# The functions keep these policies wherever they run, the install step
# included.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# The directories quarnix drops from -I and -L flags, as built in.
set_property(GLOBAL PROPERTY _QUARNIX_SYSTEM_INCLUDE_DIRS "${_Quarnix_SYSTEM_INCLUDE_PATH}")
set_property(GLOBAL PROPERTY _QUARNIX_SYSTEM_LIBRARY_DIRS "${_Quarnix_SYSTEM_LIBRARY_PATH}")

# --- Texts of a package file ---------------------------------------------------

function(_quarnix_pf_fail name message)
  message(FATAL_ERROR "quarnix_install_package_file(${name}): ${message}")
endfunction()

# A line end in a value would end the line of the file.
function(_quarnix_pf_check_line name what text)
  if(text MATCHES "[\r\n]")
    _quarnix_pf_fail("${name}" "${what} holds a line break, which a package file value cannot carry: '${text}'")
  endif()
endfunction()

# Sets out_var to text as a package file value reads it back: trimmed, "$"
# doubled, "#" escaped. A backslash right before a "#" or the line end would
# change what the reader sees (an even run of them is read as it stands).
function(_quarnix_pf_value out_var name what text)
  _quarnix_pf_check_line("${name}" "${what}" "${text}")
  string(STRIP "${text}" text)
  if(text MATCHES [[(^|[^\\])(\\\\)*\\(#|$)]])
    _quarnix_pf_fail("${name}" "${what} has a backslash before a '#' or at its end, which a package file value cannot carry: '${text}'")
  endif()
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "#" [[\#]] text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Text for inside double quotes of a flag field: the quotes split words
# like a shell, where a backslash and a double quote need a backslash.
function(_quarnix_pf_quoted_part out_var text)
  string(REPLACE [[\]] [[\\]] text "${text}")
  string(REPLACE [["]] [[\"]] text "${text}")
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "#" [[\#]] text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sets out_var to one flag as a word of a flag field (empty for a flag
# that is only blanks): as it is when it holds no byte the splitting of the
# field treats specially, in double quotes otherwise.
function(_quarnix_pf_flag out_var name what flag)
  _quarnix_pf_check_line("${name}" "${what}" "${flag}")
  string(STRIP "${flag}" flag)
  if(flag MATCHES "^[-A-Za-z0-9_./:=,+@%^~$]*$")
    string(REPLACE "$" "$$" flag "${flag}")
    set(${out_var} "${flag}" PARENT_SCOPE)
  else()
    _quarnix_pf_quoted_part(flag "${flag}")
    set(${out_var} "\"${flag}\"" PARENT_SCOPE)
  endif()
endfunction()

# Sets out_var to the flags as the words of a flag field, joined by blanks.
function(_quarnix_pf_flags out_var name what)
  set(words "")
  foreach(flag IN LISTS ARGN)
    _quarnix_pf_flag(word "${name}" "${what}" "${flag}")
    if(NOT word STREQUAL "")
      list(APPEND words "${word}")
    endif()
  endforeach()
  list(JOIN words " " words)
  set(${out_var} "${words}" PARENT_SCOPE)
endfunction()

# Sets out_var to the requirements as a requirement list: "NAME" or
# "NAME OP VERSION" each, separated by ", ".
function(_quarnix_pf_requirements out_var name what)
  set(entries "")
  foreach(requirement IN LISTS ARGN)
    _quarnix_pf_check_line("${name}" "${what}" "${requirement}")
    string(STRIP "${requirement}" entry)
    string(REGEX REPLACE "[ \t]+" " " entry "${entry}")
    _quarnix_operator_hint(hint "${entry}")
    if(hint)
      _quarnix_pf_fail("${name}" "${what} ${hint}")
    endif()
    if(NOT entry MATCHES "^[^ ,]+( (=|!=|<|<=|>|>=) [^ ,]+)?$")
      _quarnix_pf_fail("${name}" "${what} takes one requirement per argument, 'NAME' or 'NAME OP VERSION' with OP one of = != < <= > >=, not '${requirement}'")
    endif()
    _quarnix_pf_value(entry "${name}" "${what}" "${entry}")
    list(APPEND entries "${entry}")
  endforeach()
  list(JOIN entries ", " entries)
  set(${out_var} "${entries}" PARENT_SCOPE)
endfunction()

# Appends "Keyword: value\n" to the variable lines_var when value is not
# empty.
function(_quarnix_pf_field lines_var keyword value)
  if(NOT value STREQUAL "")
    set(${lines_var} "${${lines_var}}${keyword}: ${value}\n" PARENT_SCOPE)
  endif()
endfunction()

# Sets out_var to text as a regular expression that matches it.
function(_quarnix_pf_regex_literal out_var text)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Sets out_var to text as a quoted CMake argument.
function(_quarnix_pf_cmake_literal out_var text)
  string(REPLACE [[\]] [[\\]] text "${text}")
  string(REPLACE [["]] [[\"]] text "${text}")
  string(REPLACE "$" [[\$]] text "${text}")
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Appends set(<variable> "<value>") to the file.
function(_quarnix_pf_record file variable value)
  _quarnix_pf_cmake_literal(value "${value}")
  file(APPEND "${file}" "set(${variable} ${value})\n")
endfunction()

# --- Declaring the file (configure time) --------------------------------------

function(quarnix_install_package_file name)
  set(text_keywords NAME VERSION DESCRIPTION URL DESTINATION)
  set(list_keywords REQUIRES REQUIRES_PRIVATE CONFLICTS TARGETS CFLAGS LIBS LIBS_PRIVATE)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "${text_keywords}" "${list_keywords}")
  if(arg_UNPARSED_ARGUMENTS)
    _quarnix_pf_fail("${name}" "unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT name MATCHES "^[^/ \t\r\n,]+$")
    _quarnix_pf_fail("${name}" "the package name must be a file name without blanks or commas")
  endif()
  get_property(declared GLOBAL PROPERTY _QUARNIX_PACKAGE_FILES)
  if(name IN_LIST declared)
    _quarnix_pf_fail("${name}" "the package file is already declared")
  endif()
  foreach(required IN ITEMS NAME VERSION DESCRIPTION)
    if("${arg_${required}}" STREQUAL "")
      _quarnix_pf_fail("${name}" "${required} is required")
    endif()
  endforeach()

  set(head "")
  foreach(field IN ITEMS Name:NAME Description:DESCRIPTION Version:VERSION URL:URL)
    string(REGEX REPLACE ":.*" "" keyword "${field}")
    string(REGEX REPLACE ".*:" "" argument "${field}")
    _quarnix_pf_value(value "${name}" "${argument}" "${arg_${argument}}")
    _quarnix_pf_field(head "${keyword}" "${value}")
  endforeach()
  foreach(field IN ITEMS Requires:REQUIRES Requires.private:REQUIRES_PRIVATE Conflicts:CONFLICTS)
    string(REGEX REPLACE ":.*" "" keyword "${field}")
    string(REGEX REPLACE ".*:" "" argument "${field}")
    _quarnix_pf_requirements(value "${name}" "${argument}" ${arg_${argument}})
    _quarnix_pf_field(head "${keyword}" "${value}")
  endforeach()
  foreach(argument IN ITEMS CFLAGS LIBS LIBS_PRIVATE)
    _quarnix_pf_flags(${argument} "${name}" "${argument}" ${arg_${argument}})
  endforeach()

  if(NOT DEFINED CMAKE_INSTALL_LIBDIR OR NOT DEFINED CMAKE_INSTALL_INCLUDEDIR)
    include(GNUInstallDirs)
  endif()
  set(destination "${arg_DESTINATION}")
  if(destination STREQUAL "")
    set(destination "${CMAKE_INSTALL_LIBDIR}/quarnix")
  endif()
  _quarnix_pf_check_line("${name}" DESTINATION "${destination}")

  set(dir "${CMAKE_BINARY_DIR}/quarnix-package-files/${name}")
  set(declaration "${dir}/declaration.cmake")
  file(WRITE "${declaration}" "# What quarnix_install_package_file(${name}) writes at install time.\n")
  get_property(system_include_dirs GLOBAL PROPERTY _QUARNIX_SYSTEM_INCLUDE_DIRS)
  get_property(system_library_dirs GLOBAL PROPERTY _QUARNIX_SYSTEM_LIBRARY_DIRS)
  foreach(pair IN ITEMS name:name head:head cflags:CFLAGS libs:LIBS libs_private:LIBS_PRIVATE
                        destination:destination libdir:CMAKE_INSTALL_LIBDIR
                        includedir:CMAKE_INSTALL_INCLUDEDIR source_dir:CMAKE_SOURCE_DIR
                        binary_dir:CMAKE_BINARY_DIR system_include_dirs:system_include_dirs
                        system_library_dirs:system_library_dirs
                        library_prefix:CMAKE_SHARED_LIBRARY_PREFIX
                        shared_suffix:CMAKE_SHARED_LIBRARY_SUFFIX
                        static_suffix:CMAKE_STATIC_LIBRARY_SUFFIX)
    string(REGEX REPLACE ":.*" "" key "${pair}")
    string(REGEX REPLACE ".*:" "" variable "${pair}")
    _quarnix_pf_record("${declaration}" "_qx_${key}" "${${variable}}")
  endforeach()
  # The install step runs with a copy of this file, which the build tree
  # keeps whatever happens to the installed one.
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_FILE}" "${dir}/../QuarnixPackageFile.cmake" COPYONLY)

  set_property(GLOBAL APPEND PROPERTY _QUARNIX_PACKAGE_FILES "${name}")
  set_property(GLOBAL PROPERTY _QUARNIX_PACKAGE_FILE_${name}_TARGETS "${arg_TARGETS}")
  # The targets are read when the whole project has been read, so that
  # properties set after this call count.
  if(NOT declared)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _quarnix_pf_finish_all)
  endif()
endfunction()

# --- Reading the targets (end of configure) -----------------------------------

# Sets out_var to a value of a target's interface as it reads when
# installed: the build interface dropped, the install interface kept,
# $<INSTALL_PREFIX> standing for the prefix (paths relative to the prefix
# are under it), and $<LINK_ONLY:...> kept, for evaluation outside a link.
function(_quarnix_pf_install_interface out_var value)
  foreach(pair IN ITEMS "$<BUILD_INTERFACE:|$<0:" "$<BUILD_LOCAL_INTERFACE:|$<0:"
                        "$<INSTALL_INTERFACE:|$<1:" "$<LINK_ONLY:|$<1:"
                        "$<INSTALL_PREFIX>/|" "$<INSTALL_PREFIX>|.")
    string(REGEX REPLACE "\\|.*" "" from "${pair}")
    string(REGEX REPLACE ".*\\|" "" to "${pair}")
    string(REPLACE "${from}" "${to}" value "${value}")
  endforeach()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# Sets out_var to a property of the target ("" when unset).
function(_quarnix_pf_property out_var target property)
  get_target_property(value "${target}" "${property}")
  if(value STREQUAL "value-NOTFOUND")
    set(value "")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# Sets out_var to the entries of a static library's INTERFACE_LINK_LIBRARIES
# that are not targets (and not CMake's markers of the directory that
# linked them).
function(_quarnix_pf_link_names out_var target)
  _quarnix_pf_property(entries "${target}" INTERFACE_LINK_LIBRARIES)
  set(kept "")
  foreach(entry IN LISTS entries)
    set(inner "${entry}")
    if(entry MATCHES [[^\$<LINK_ONLY:([^$<>]*)>$]])
      set(inner "${CMAKE_MATCH_1}")
    endif()
    if(entry MATCHES "^::@" OR (NOT inner MATCHES [[\$<]] AND TARGET "${inner}"))
      continue()
    endif()
    list(APPEND kept "${entry}")
  endforeach()
  set(${out_var} "${kept}" PARENT_SCOPE)
endfunction()

# Writes what the install step needs of one target, per configuration, to
# <data>/config-<config>/<index>.<what>, and records its type in the declaration.
function(_quarnix_pf_target_data name declaration data index target)
  if(NOT TARGET "${target}")
    _quarnix_pf_fail("${name}" "TARGETS names '${target}', which is not a target")
  endif()
  get_target_property(aliased "${target}" ALIASED_TARGET)
  if(aliased)
    set(target "${aliased}")
  endif()
  get_target_property(imported "${target}" IMPORTED)
  get_target_property(type "${target}" TYPE)
  if(imported)
    _quarnix_pf_fail("${name}" "TARGETS names '${target}', an imported target; it takes libraries this project builds")
  endif()
  if(NOT type MATCHES "^(SHARED|STATIC|INTERFACE)_LIBRARY$")
    _quarnix_pf_fail("${name}" "TARGETS names '${target}' of type ${type}; it takes shared, static and interface libraries")
  endif()
  file(APPEND "${declaration}" "list(APPEND _qx_target_types ${type})\n")

  set(base "${data}/config-$<CONFIG>/${index}")
  foreach(what IN ITEMS includes:INTERFACE_INCLUDE_DIRECTORIES definitions:INTERFACE_COMPILE_DEFINITIONS)
    string(REGEX REPLACE ":.*" "" file "${what}")
    string(REGEX REPLACE ".*:" "" property "${what}")
    _quarnix_pf_property(value "${target}" "${property}")
    _quarnix_pf_install_interface(value "${value}")
    file(GENERATE OUTPUT "${base}.${file}" CONTENT "${value}" TARGET "${target}")
  endforeach()
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    file(GENERATE OUTPUT "${base}.file" CONTENT "$<TARGET_LINKER_FILE_NAME:${target}>")
  endif()
  if(type STREQUAL "STATIC_LIBRARY")
    _quarnix_pf_link_names(names "${target}")
    _quarnix_pf_install_interface(names "${names}")
    file(GENERATE OUTPUT "${base}.links" CONTENT "${names}" TARGET "${target}")
  endif()
endfunction()

function(_quarnix_pf_finish_all)
  get_property(names GLOBAL PROPERTY _QUARNIX_PACKAGE_FILES)
  foreach(name IN LISTS names)
    set(data "${CMAKE_BINARY_DIR}/quarnix-package-files/${name}")
    set(declaration "${data}/declaration.cmake")
    file(APPEND "${declaration}" "set(_qx_target_types \"\")\n")
    get_property(targets GLOBAL PROPERTY _QUARNIX_PACKAGE_FILE_${name}_TARGETS)
    set(index 0)
    foreach(target IN LISTS targets)
      _quarnix_pf_target_data("${name}" "${declaration}" "${data}" "${index}" "${target}")
      math(EXPR index "${index} + 1")
    endforeach()
    _quarnix_pf_cmake_literal(module "${data}/../QuarnixPackageFile.cmake")
    _quarnix_pf_cmake_literal(declaration "${declaration}")
    # The data of the configuration being installed.
    _quarnix_pf_cmake_literal(config_data "${data}/config-")
    string(REGEX REPLACE "\"$" "$<CONFIG>\"" config_data "${config_data}")
    install(CODE "include(${module})\n_quarnix_pf_install(${declaration} ${config_data})")
  endforeach()
endfunction()

# --- Writing the file (install time) ------------------------------------------
#
# The functions below run in the install step and read the declaration's _qx_*
# variables and the directories of the installation, _qx_<var>_path for
# prefix, libdir and includedir, from their caller.

# Sets out_var to the path, made absolute against base and normalized.
function(_quarnix_pf_absolute out_var path base)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${base}" NORMALIZE)
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# Sets out_var to the part of path below base ("" for base itself), or to
# NOTFOUND when path is not under base.
function(_quarnix_pf_below out_var path base)
  cmake_path(IS_PREFIX base "${path}" NORMALIZE under)
  if(NOT under)
    set(${out_var} NOTFOUND PARENT_SCOPE)
    return()
  endif()
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${base}" OUTPUT_VARIABLE below)
  string(REGEX REPLACE "^\\.$|/$" "" below "${below}")
  set(${out_var} "${below}" PARENT_SCOPE)
endfunction()

# Sets out_var to the value of a variable naming a directory: path (an
# absolute path) as it is when base is empty, "${<base>}/<path>" otherwise.
# The value ends up inside the double quotes of a flag, where a double
# quote or a backslash would change its meaning.
function(_quarnix_pf_directory_value out_var what base path)
  if(path MATCHES [["|\\]])
    _quarnix_pf_fail("${_qx_name}" "${what} '${path}' holds a '\"' or a backslash, which the package file cannot carry in a variable")
  endif()
  _quarnix_pf_value(value "${_qx_name}" "${what}" "${path}")
  if(NOT base STREQUAL "")
    set(value "\${${base}}/${value}")
    string(REGEX REPLACE "/$" "" value "${value}")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# Sets out_var to the value of prefix: the way from the file's directory
# when the file is under the prefix, the prefix itself otherwise.
function(_quarnix_pf_prefix_value out_var destination)
  _quarnix_pf_below(below "${destination}" "${_qx_prefix_path}")
  if(below STREQUAL "NOTFOUND")
    _quarnix_pf_directory_value(value "the install prefix" "" "${_qx_prefix_path}")
  else()
    cmake_path(RELATIVE_PATH _qx_prefix_path BASE_DIRECTORY "${destination}" OUTPUT_VARIABLE up)
    string(REGEX REPLACE "^\\.$|/$" "" up "${up}")
    set(value "\${qxfiledir}/${up}")
    string(REGEX REPLACE "/$" "" value "${value}")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# Sets <var>_value to the value of libdir or includedir and <var>_uses to
# prefix when the value refers to it.
function(_quarnix_pf_define var)
  _quarnix_pf_below(below "${_qx_${var}_path}" "${_qx_prefix_path}")
  if(below STREQUAL "NOTFOUND")
    _quarnix_pf_directory_value(value "the ${var} directory" "" "${_qx_${var}_path}")
    set(${var}_uses "" PARENT_SCOPE)
  else()
    _quarnix_pf_directory_value(value "the ${var} directory" prefix "${below}")
    set(${var}_uses prefix PARENT_SCOPE)
  endif()
  set(${var}_value "${value}" PARENT_SCOPE)
endfunction()

# system_dirs is a path list separated by ":".
function(_quarnix_pf_is_system out_var path system_dirs)
  string(REPLACE ":" ";" system_dirs "${system_dirs}")
  foreach(system IN LISTS system_dirs)
    _quarnix_pf_absolute(system "${system}" /)
    if(path STREQUAL system)
      set(${out_var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_var} FALSE PARENT_SCOPE)
endfunction()

# Sets word_var to the flag for a directory (option -I or -L), written
# through the deepest of libdir, includedir and prefix that holds it, and
# var_var to that variable. Both are empty for a system directory, which
# quarnix would drop; var_var is empty for a directory outside the prefix.
function(_quarnix_pf_directory_flag word_var var_var option path system_dirs)
  set(${word_var} "" PARENT_SCOPE)
  set(${var_var} "" PARENT_SCOPE)
  _quarnix_pf_absolute(path "${path}" "${_qx_prefix_path}")
  _quarnix_pf_is_system(system "${path}" "${system_dirs}")
  if(system)
    return()
  endif()
  set(best "")
  set(best_length -1)
  foreach(var IN ITEMS libdir includedir prefix)
    _quarnix_pf_below(below "${path}" "${_qx_${var}_path}")
    string(LENGTH "${_qx_${var}_path}" length)
    if(NOT below STREQUAL "NOTFOUND" AND length GREATER best_length)
      set(best ${var})
      set(best_below "${below}")
      set(best_length ${length})
    endif()
  endforeach()
  if(best STREQUAL "")
    foreach(tree IN ITEMS "${_qx_source_dir}" "${_qx_binary_dir}")
      _quarnix_pf_below(below "${path}" "${tree}")
      if(NOT below STREQUAL "NOTFOUND")
        _quarnix_pf_fail("${_qx_name}" "the directory '${path}' of an ${option} flag is in the source or build tree; give it as $<BUILD_INTERFACE:...> and the installed one as $<INSTALL_INTERFACE:...>")
      endif()
    endforeach()
    _quarnix_pf_flag(word "${_qx_name}" "an ${option} directory" "${option}${path}")
  else()
    _quarnix_pf_check_line("${_qx_name}" "an ${option} directory" "${best_below}")
    _quarnix_pf_quoted_part(below "${best_below}")
    if(NOT below STREQUAL "")
      set(below "/${below}")
    endif()
    set(word "\"${option}\${${best}}${below}\"")
    set(${var_var} ${best} PARENT_SCOPE)
  endif()
  set(${word_var} "${word}" PARENT_SCOPE)
endfunction()

# Sets out_var to the -l flag for a library file: -l<name> for the usual
# lib<name>.so or lib<name>.a, -l:<file> otherwise.
function(_quarnix_pf_library_flag out_var file)
  _quarnix_pf_regex_literal(prefix "${_qx_library_prefix}")
  _quarnix_pf_regex_literal(shared "${_qx_shared_suffix}")
  _quarnix_pf_regex_literal(static "${_qx_static_suffix}")
  if(file MATCHES "^${prefix}(.+)(${shared}|${static})$")
    set(flag "-l${CMAKE_MATCH_1}")
  else()
    set(flag "-l:${file}")
  endif()
  _quarnix_pf_flag(flag "${_qx_name}" "a library name" "${flag}")
  set(${out_var} "${flag}" PARENT_SCOPE)
endfunction()

# Sets out_var to the -l flags of a static library's link names: plain
# names and -l flags (targets, paths and other flags are left to the
# caller's REQUIRES_PRIVATE and LIBS_PRIVATE).
function(_quarnix_pf_link_flags out_var links)
  set(flags "")
  foreach(link IN LISTS links)
    if(link MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")
      set(link "-l${link}")
    endif()
    if(link MATCHES "^-l.")
      _quarnix_pf_flag(flag "${_qx_name}" "a library name" "${link}")
      list(APPEND flags "${flag}")
    endif()
  endforeach()
  set(${out_var} "${flags}" PARENT_SCOPE)
endfunction()

# Sets out_var to the -I and -D flags of a target, and adds the variables
# they use to used_var.
function(_quarnix_pf_compile_flags out_var used_var base)
  set(flags "")
  file(READ "${base}.includes" includes)
  foreach(include IN LISTS includes)
    if(NOT include STREQUAL "")
      _quarnix_pf_directory_flag(flag var -I "${include}" "${_qx_system_include_dirs}")
      list(APPEND flags ${flag})
      list(APPEND ${used_var} ${var})
    endif()
  endforeach()
  file(READ "${base}.definitions" definitions)
  foreach(definition IN LISTS definitions)
    if(NOT definition STREQUAL "")
      if(NOT definition MATCHES "^-D")
        set(definition "-D${definition}")
      endif()
      _quarnix_pf_flag(flag "${_qx_name}" "a compile definition" "${definition}")
      list(APPEND flags "${flag}")
    endif()
  endforeach()
  set(${out_var} "${flags}" PARENT_SCOPE)
  set(${used_var} "${${used_var}}" PARENT_SCOPE)
endfunction()

# Sets cflags, libs and libs_private to the words the targets give (the
# data of target <index> is in <data>/<index>.*), and used to the variables
# they refer to.
function(_quarnix_pf_target_flags data)
  set(cflags "")
  set(library_dirs "")
  set(libraries "")
  set(libs_private "")
  set(used "")
  set(index 0)
  foreach(type IN LISTS _qx_target_types)
    set(base "${data}/${index}")
    _quarnix_pf_compile_flags(flags used "${base}")
    list(APPEND cflags ${flags})
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      _quarnix_pf_directory_flag(flag var -L "${_qx_libdir_path}" "${_qx_system_library_dirs}")
      list(APPEND library_dirs ${flag})
      list(APPEND used ${var})
      file(READ "${base}.file" file)
      _quarnix_pf_library_flag(flag "${file}")
      list(APPEND libraries "${flag}")
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      file(READ "${base}.links" links)
      _quarnix_pf_link_flags(flags "${links}")
      list(APPEND libs_private ${flags})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(libs ${library_dirs} ${libraries})
  foreach(list IN ITEMS cflags libs libs_private)
    list(REMOVE_DUPLICATES ${list})
    set(${list} "${${list}}" PARENT_SCOPE)
  endforeach()
  set(used "${used}" PARENT_SCOPE)
endfunction()

# Sets out_var to the words, then the declaration's own words (a text), joined by
# blanks.
function(_quarnix_pf_join out_var words text)
  if(NOT text STREQUAL "")
    list(APPEND words "${text}")
  endif()
  list(JOIN words " " joined)
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

# Sets out_var to the variable lines for the variables in used, each
# followed by those its value refers to, and a blank line after them.
function(_quarnix_pf_variable_lines out_var used)
  foreach(var IN ITEMS includedir libdir)
    if(var IN_LIST used)
      list(APPEND used ${${var}_uses})
    endif()
  endforeach()
  set(lines "")
  foreach(var IN ITEMS prefix libdir includedir)
    if(var IN_LIST used)
      string(APPEND lines "${var}=${${var}_value}\n")
    endif()
  endforeach()
  if(NOT lines STREQUAL "")
    string(APPEND lines "\n")
  endif()
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Writes the package file described by declaration, from the targets' data in
# data, and installs it.
function(_quarnix_pf_install declaration data)
  include("${declaration}")
  _quarnix_pf_absolute(_qx_prefix_path "${CMAKE_INSTALL_PREFIX}" /)
  _quarnix_pf_absolute(destination "${_qx_destination}" "${_qx_prefix_path}")
  _quarnix_pf_absolute(_qx_libdir_path "${_qx_libdir}" "${_qx_prefix_path}")
  _quarnix_pf_absolute(_qx_includedir_path "${_qx_includedir}" "${_qx_prefix_path}")
  _quarnix_pf_prefix_value(prefix_value "${destination}")
  _quarnix_pf_define(libdir)
  _quarnix_pf_define(includedir)

  _quarnix_pf_target_flags("${data}")
  _quarnix_pf_join(cflags "${cflags}" "${_qx_cflags}")
  _quarnix_pf_join(libs "${libs}" "${_qx_libs}")
  _quarnix_pf_join(libs_private "${libs_private}" "${_qx_libs_private}")

  _quarnix_pf_variable_lines(text "${used}")
  string(APPEND text "${_qx_head}")
  _quarnix_pf_field(text Cflags "${cflags}")
  _quarnix_pf_field(text Libs "${libs}")
  _quarnix_pf_field(text Libs.private "${libs_private}")

  set(staged "${data}/${_qx_name}.qx")
  file(WRITE "${staged}" "${text}")
  # file(INSTALL) takes files whose times differ by a second at most for
  # the same; this one may differ from the installed one (another
  # configuration or prefix) however soon after it was written.
  set(always_was_set FALSE)
  if(DEFINED ENV{CMAKE_INSTALL_ALWAYS})
    set(always_was_set TRUE)
    set(always "$ENV{CMAKE_INSTALL_ALWAYS}")
  endif()
  set(ENV{CMAKE_INSTALL_ALWAYS} 1)
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${staged}")
  if(always_was_set)
    set(ENV{CMAKE_INSTALL_ALWAYS} "${always}")
  else()
    unset(ENV{CMAKE_INSTALL_ALWAYS})
  endif()
  # file(INSTALL) lists the file in the manifest of this scope.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
