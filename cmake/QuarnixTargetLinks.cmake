# The TRIPLET-quarnix links: for each triplet of QUARNIX_TARGETS the install
# puts a symbolic link <bindir>/TRIPLET-quarnix to quarnix, which then
# answers for that target, and one to its manual page. In the Debian layout
# the list defaults to the build machine's own triplet (its multiarch name),
# as Debian's cross tools expect a triplet-named tool for every
# architecture; elsewhere to none.

# Installs a symbolic link at the path (relative to the prefix) to target,
# for DESTDIR too, and records it in the install manifest.
function(_quarnix_install_link target path)
  get_filename_component(dir "${path}" DIRECTORY)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
    file(CREATE_LINK \"${target}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${path}\")")
endfunction()

# Each link's manual page is quarnix(1), gzipped in the Debian layout.
set(_quarnix_man_suffix "")
if(QUARNIX_DEBIAN_LAYOUT)
  set(_quarnix_man_suffix ".gz")
endif()

set(_quarnix_default_targets "")
if(QUARNIX_DEBIAN_LAYOUT AND CMAKE_LIBRARY_ARCHITECTURE)
  set(_quarnix_default_targets "${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(QUARNIX_TARGETS "${_quarnix_default_targets}"
    CACHE STRING "Triplets to install a TRIPLET-quarnix link for (a ;-separated list)")

foreach(triplet IN LISTS QUARNIX_TARGETS)
  # The same form the tool accepts: two to four fields of letters, digits,
  # '_' and '.', joined by '-', the first starting with a letter.
  if(NOT triplet MATCHES "^[A-Za-z][A-Za-z0-9_.]*(-[A-Za-z0-9_.]+)(-[A-Za-z0-9_.]+)?(-[A-Za-z0-9_.]+)?$")
    message(FATAL_ERROR "QUARNIX_TARGETS: '${triplet}' is not a triplet")
  endif()
  _quarnix_install_link(quarnix "${CMAKE_INSTALL_BINDIR}/${triplet}-quarnix")
  _quarnix_install_link("quarnix.1${_quarnix_man_suffix}"
                        "${CMAKE_INSTALL_MANDIR}/man1/${triplet}-quarnix.1${_quarnix_man_suffix}")
endforeach()
