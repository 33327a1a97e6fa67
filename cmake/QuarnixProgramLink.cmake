# How the two programs link. Build scripts start the tool thousands of
# times, and most of a short run is the dynamic loader's: mapping GLib and
# the C library and resolving their symbols. With QUARNIX_STATIC the
# programs are static position-independent executables (GLib, PCRE2 and the
# C and C++ libraries linked in), which start with none of that work.
#
#   QUARNIX_STATIC=AUTO  static where the static libraries are installed
#                        and link, except in sanitizer builds and in the
#                        Debian layout (a distribution wants GLib shared, so
#                        that its updates reach the tool)
#   QUARNIX_STATIC=ON    static, or an error when it cannot link
#   QUARNIX_STATIC=OFF   GLib and the C library shared, the C++ runtime
#                        linked in
#
# Sets QUARNIX_STATIC_LINK (the choice made), points GLib2::GLib2 at the
# static archive when it is ON, and defines quarnix_link_program(TARGET).

include(CheckCXXSourceCompiles)

set(QUARNIX_STATIC AUTO CACHE STRING
    "Link the programs statically: AUTO (where the static libraries are installed, not in sanitizer builds or the Debian layout), ON or OFF")
set_property(CACHE QUARNIX_STATIC PROPERTY STRINGS AUTO ON OFF)

# Whether a static position-independent GLib program links, with the
# archives found beside the shared GLib.
function(_quarnix_static_glib_links result)
  get_filename_component(libdir "${GLib2_LIBRARY}" DIRECTORY)
  find_library(GLib2_STATIC_LIBRARY NAMES libglib-2.0.a HINTS "${libdir}")
  find_library(PCRE2_STATIC_LIBRARY NAMES libpcre2-8.a HINTS "${libdir}")
  mark_as_advanced(GLib2_STATIC_LIBRARY PCRE2_STATIC_LIBRARY)
  if(NOT GLib2_STATIC_LIBRARY OR NOT PCRE2_STATIC_LIBRARY)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  set(CMAKE_REQUIRED_INCLUDES ${GLib2_INCLUDE_DIRS})
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_LIBRARIES "${GLib2_STATIC_LIBRARY}" "${PCRE2_STATIC_LIBRARY}" m)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <glib.h>
    int main(int argc, char** argv) {
      GOptionContext* context = g_option_context_new(nullptr);
      bool parsed = g_option_context_parse(context, &argc, &argv, nullptr);
      g_option_context_free(context);
      return parsed ? 0 : 1;
    }]] QUARNIX_STATIC_GLIB_LINKS)
  set(${result} ${QUARNIX_STATIC_GLIB_LINKS} PARENT_SCOPE)
endfunction()

set(QUARNIX_STATIC_LINK OFF)
if(QUARNIX_STATIC STREQUAL "ON" AND QUARNIX_SANITIZE)
  message(FATAL_ERROR "QUARNIX_STATIC=ON cannot be combined with the sanitizers")
elseif(QUARNIX_STATIC STREQUAL "ON"
       OR (QUARNIX_STATIC STREQUAL "AUTO" AND NOT QUARNIX_SANITIZE AND NOT QUARNIX_DEBIAN_LAYOUT))
  _quarnix_static_glib_links(links)
  if(links)
    set(QUARNIX_STATIC_LINK ON)
  elseif(QUARNIX_STATIC STREQUAL "ON")
    message(FATAL_ERROR "QUARNIX_STATIC=ON, but a static GLib program does not link "
                        "(libglib-2.0.a, libpcre2-8.a and the static C library are needed)")
  endif()
elseif(NOT QUARNIX_STATIC MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "QUARNIX_STATIC must be AUTO, ON or OFF, not '${QUARNIX_STATIC}'")
endif()
message(STATUS "Programs linked statically: ${QUARNIX_STATIC_LINK}")

if(QUARNIX_STATIC_LINK)
  set_target_properties(GLib2::GLib2 PROPERTIES
    IMPORTED_LOCATION "${GLib2_STATIC_LIBRARY}"
    INTERFACE_LINK_LIBRARIES "${PCRE2_STATIC_LIBRARY};m")
endif()

# The link of a program: static, or with the C++ runtime linked in (which
# spares the loader most of its symbol lookups); either way without the
# sections no code reaches (everything is compiled into sections of its
# own), which leaves fewer pages to map and relocate.
function(quarnix_link_program target)
  if(QUARNIX_STATIC_LINK)
    target_link_options(${target} PRIVATE -static-pie -Wl,--gc-sections)
  elseif(NOT QUARNIX_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()
