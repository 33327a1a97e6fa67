# The built-in paths the install layout implies, for settings left empty.
#
# By default the package search path follows the install prefix,
# <libdir>/quarnix:<datadir>/quarnix (with the prefix /usr/local on Debian:
# /usr/local/lib/quarnix:/usr/local/share/quarnix), and the system library
# path is /usr/lib:/lib. With QUARNIX_DEBIAN_LAYOUT both name the directories
# of a Debian system instead, the multiarch ones (lib/<triplet>) included.
# Target files are looked for in <sysconfdir>/quarnix/targets, then
# <datadir>/quarnix/targets (for the prefix /usr: /etc and /usr/share).

# The multiarch directory names of the target, e.g. lib/x86_64-linux-gnu;
# none where the compiler reports no library architecture.
function(_quarnix_multiarch_libdirs out_var)
  set(dirs "")
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(dirs "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(${out_var} "${dirs}" PARENT_SCOPE)
endfunction()

function(quarnix_layout_default_path out_var)
  if(QUARNIX_DEBIAN_LAYOUT)
    _quarnix_multiarch_libdirs(multiarch)
    set(dirs "")
    foreach(root IN ITEMS /usr/local /usr)
      foreach(subdir IN LISTS multiarch ITEMS lib share)
        list(APPEND dirs "${root}/${subdir}/quarnix")
      endforeach()
    endforeach()
  else()
    set(dirs "${CMAKE_INSTALL_FULL_LIBDIR}/quarnix" "${CMAKE_INSTALL_FULL_DATADIR}/quarnix")
  endif()
  list(JOIN dirs ":" path)
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

function(quarnix_layout_system_library_path out_var)
  set(dirs /usr/lib /lib)
  if(QUARNIX_DEBIAN_LAYOUT)
    _quarnix_multiarch_libdirs(multiarch)
    foreach(subdir IN LISTS multiarch)
      list(APPEND dirs "/usr/${subdir}" "/${subdir}")
    endforeach()
  endif()
  list(JOIN dirs ":" path)
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

function(quarnix_layout_target_dirs out_var)
  set(dirs "${CMAKE_INSTALL_FULL_SYSCONFDIR}/quarnix/targets"
           "${CMAKE_INSTALL_FULL_DATADIR}/quarnix/targets")
  list(JOIN dirs ":" path)
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()
