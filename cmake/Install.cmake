# Installation of the three libraries (run-time layer, toolkit extensions,
# router) with exactly the public headers, the CMake package "Tolvering"
# (imported targets Tolvering::runtime, Tolvering::toolkit_extensions,
# Tolvering::router) and the pkg-config file tolvering.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# tolvering_glib_wrappers, the archive of the UTF-8 fallbacks, goes with
# the toolkit extensions, which link it after GLib.
set(TOLVERING_LIBRARIES tolvering_runtime tolvering_toolkit_extensions tolvering_glib_wrappers
  tolvering_router)
set_target_properties(tolvering_runtime PROPERTIES EXPORT_NAME runtime)
set_target_properties(tolvering_toolkit_extensions PROPERTIES EXPORT_NAME toolkit_extensions)
set_target_properties(tolvering_glib_wrappers PROPERTIES EXPORT_NAME glib_wrappers)
set_target_properties(tolvering_router PROPERTIES EXPORT_NAME router)

install(TARGETS ${TOLVERING_LIBRARIES} EXPORT TolveringTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tolvering
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.hpp")

set(TOLVERING_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvering)
install(EXPORT TolveringTargets NAMESPACE Tolvering:: DESTINATION ${TOLVERING_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TolveringConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TolveringConfig.cmake
  INSTALL_DESTINATION ${TOLVERING_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TolveringConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolveringConfig.cmake
  ${PROJECT_BINARY_DIR}/TolveringConfigVersion.cmake
  DESTINATION ${TOLVERING_CMAKE_DIR})

# Relocatable: the prefix is found from where the file is installed, so
# that cmake --install --prefix elsewhere still gives the right paths.
file(RELATIVE_PATH TOLVERING_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" TOLVERING_PC_TO_PREFIX "${TOLVERING_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/tolvering.pc.in
  ${PROJECT_BINARY_DIR}/tolvering.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tolvering.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
