# Installs the CMake package "Quarnix" to <libdir>/cmake/Quarnix, so that a
# project's find_package(Quarnix) finds the installed tool. The package is
# relocatable: its files locate the tool relative to themselves.
#
# Each file of QUARNIX_CMAKE_MODULES (in cmake/package/) is installed beside the
# config file, which includes them in this order.
include(CMakePackageConfigHelpers)

set(QUARNIX_CMAKE_MODULES QuarnixCrossBuild.cmake QuarnixCheckModules.cmake QuarnixPackageFile.cmake)
set(QUARNIX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Quarnix")

set(QUARNIX_CMAKE_MODULE_INCLUDES "")
set(_quarnix_module_files "")
foreach(module IN LISTS QUARNIX_CMAKE_MODULES)
  string(APPEND QUARNIX_CMAKE_MODULE_INCLUDES "include(\"\${CMAKE_CURRENT_LIST_DIR}/${module}\")\n")
  list(APPEND _quarnix_module_files "${CMAKE_CURRENT_SOURCE_DIR}/cmake/package/${module}")
endforeach()

set(_quarnix_package_dir "${CMAKE_CURRENT_BINARY_DIR}/cmake-package")
configure_package_config_file(cmake/package/QuarnixConfig.cmake.in
  "${_quarnix_package_dir}/QuarnixConfig.cmake"
  INSTALL_DESTINATION "${QUARNIX_INSTALL_CMAKEDIR}"
  PATH_VARS CMAKE_INSTALL_BINDIR)
# A newer tool answers every older request; the package holds no binaries a
# project links, so it fits projects of any pointer size.
write_basic_package_version_file("${_quarnix_package_dir}/QuarnixConfigVersion.cmake"
  VERSION "${QUARNIX_VERSION}"
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)

install(FILES
  "${_quarnix_package_dir}/QuarnixConfig.cmake"
  "${_quarnix_package_dir}/QuarnixConfigVersion.cmake"
  ${_quarnix_module_files}
  DESTINATION "${QUARNIX_INSTALL_CMAKEDIR}")
