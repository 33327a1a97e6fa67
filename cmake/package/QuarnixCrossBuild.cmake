# How quarnix_check_modules and quarnix_get_variable run the tool in a cross
# build (CMAKE_CROSSCOMPILING): for the target, not for the build machine.
#
# The target is QUARNIX_TARGET when the project or the user sets it, else
# the toolchain's CMAKE_LIBRARY_ARCHITECTURE, else the compiler target
# CMAKE_<LANG>_COMPILER_TARGET (C, then CXX); the tool accepts GNU's and
# Rust's spellings alike. CMAKE_SYSROOT becomes the tool's sysroot unless
# QUARNIX_SYSROOT_DIR is set in the environment. A native build runs the
# tool as it is, unless QUARNIX_TARGET is set.

include_guard(GLOBAL)

# The target the tool answers for; empty for the build machine.
function(_quarnix_cross_target out_var)
  set(target "")
  if(QUARNIX_TARGET)
    set(target "${QUARNIX_TARGET}")
  elseif(CMAKE_CROSSCOMPILING)
    if(CMAKE_LIBRARY_ARCHITECTURE)
      set(target "${CMAKE_LIBRARY_ARCHITECTURE}")
    else()
      foreach(lang IN ITEMS C CXX)
        if(CMAKE_${lang}_COMPILER_TARGET)
          set(target "${CMAKE_${lang}_COMPILER_TARGET}")
          break()
        endif()
      endforeach()
    endif()
    if(NOT target AND NOT _QUARNIX_WARNED_NO_TARGET)
      set(_QUARNIX_WARNED_NO_TARGET TRUE CACHE INTERNAL "")
      message(WARNING "Cross compiling, but neither CMAKE_LIBRARY_ARCHITECTURE nor a compiler "
                      "target names the target: quarnix answers for the build machine. Set "
                      "QUARNIX_TARGET to the target's triplet.")
    endif()
  endif()
  set(${out_var} "${target}" PARENT_SCOPE)
endfunction()

# What running the tool takes in this build: <launcher_var> gets the words
# that go in front of the tool (setting its sysroot), <args_var> the words
# that follow it (selecting the target); both empty in a native build.
function(_quarnix_cross_command launcher_var args_var)
  _quarnix_cross_target(target)
  set(launcher "")
  set(args "")
  if(target)
    set(args "--target=${target}")
    # A sysroot kept in the cache from an earlier configure counts as set.
    if(CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT AND NOT DEFINED ENV{QUARNIX_SYSROOT_DIR} AND
       NOT DEFINED CACHE{QUARNIX_SYSROOT_DIR})
      set(launcher "${CMAKE_COMMAND}" -E env "QUARNIX_SYSROOT_DIR=${CMAKE_SYSROOT}")
    endif()
  endif()
  set(${launcher_var} "${launcher}" PARENT_SCOPE)
  set(${args_var} "${args}" PARENT_SCOPE)
endfunction()
