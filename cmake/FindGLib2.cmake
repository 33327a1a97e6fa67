# Locates GLib 2 by its headers and library alone; no external
# package-configuration program is run.
#
# Defines GLib2_FOUND, GLib2_INCLUDE_DIRS, GLib2_LIBRARIES and the imported
# target GLib2::GLib2.

find_path(GLib2_INCLUDE_DIR glib.h PATH_SUFFIXES glib-2.0)
find_library(GLib2_LIBRARY NAMES glib-2.0)

# glibconfig.h lives beside the library, under glib-2.0/include.
set(_glib2_config_hints "")
if(GLib2_LIBRARY)
  get_filename_component(_glib2_libdir "${GLib2_LIBRARY}" DIRECTORY)
  list(APPEND _glib2_config_hints "${_glib2_libdir}/glib-2.0/include")
endif()
find_path(GLib2_CONFIG_INCLUDE_DIR glibconfig.h
  HINTS ${_glib2_config_hints}
  PATH_SUFFIXES glib-2.0/include lib/glib-2.0/include)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GLib2
  REQUIRED_VARS GLib2_LIBRARY GLib2_INCLUDE_DIR GLib2_CONFIG_INCLUDE_DIR)

if(GLib2_FOUND)
  set(GLib2_INCLUDE_DIRS "${GLib2_INCLUDE_DIR}" "${GLib2_CONFIG_INCLUDE_DIR}")
  set(GLib2_LIBRARIES "${GLib2_LIBRARY}")
  if(NOT TARGET GLib2::GLib2)
    add_library(GLib2::GLib2 UNKNOWN IMPORTED)
    set_target_properties(GLib2::GLib2 PROPERTIES
      IMPORTED_LOCATION "${GLib2_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${GLib2_INCLUDE_DIRS}")
  endif()
endif()

mark_as_advanced(GLib2_INCLUDE_DIR GLib2_CONFIG_INCLUDE_DIR GLib2_LIBRARY)
