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
# the engine is named by its library. The prefix is found from where the .pc
# file lies, so that the package works wherever it is installed, including
# `cmake --install --prefix DIR` into another folder than the configured one.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(REGEXCOMPONENT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(REGEXCOMPONENT_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(REGEXCOMPONENT_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  set(REGEXCOMPONENT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(REGEXCOMPONENT_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(REGEXCOMPONENT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/regexcomponent.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/regexcomponent.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/regexcomponent.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
