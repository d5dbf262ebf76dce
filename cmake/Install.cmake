include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS RegexComponent EXPORT RegexComponentTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT RegexComponentTargets
  NAMESPACE RegexComponent::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RegexComponent)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/RegexComponentConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/RegexComponentConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RegexComponent)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/RegexComponentConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/RegexComponentConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/RegexComponentConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/RegexComponent)

# pkg-config, for builds without CMake. Debian's Boost ships no .pc file, so
# the engine is named by its library.
configure_file(${CMAKE_CURRENT_LIST_DIR}/regexcomponent.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/regexcomponent.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/regexcomponent.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
