# The library for other programs (install component "dev"): easel/easel.h, libeasel.a, the CMake
# package (find_package(easel) -> easel::easel) and the pkg-config file (pkg-config easel).
# The CMake package finds its prefix from its own place and the pkg-config file is written with
# the prefix given at install time, so `cmake --install --prefix P --component dev` gives a
# working package anywhere.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EASEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/easel)
install(TARGETS easel EXPORT easelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES easel/include/easel/easel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/easel
        COMPONENT dev)
install(EXPORT easelTargets NAMESPACE easel:: DESTINATION ${EASEL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/easelConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/easelConfig.cmake
                              INSTALL_DESTINATION ${EASEL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/easelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/easelConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/easelConfigVersion.cmake
        DESTINATION ${EASEL_CMAKE_DIR} COMPONENT dev)

# pkg-config: the file names the prefix it is installed under, taken when it is installed (so
# `cmake --install --prefix P` and the packages' /usr both give plain paths, which pkg-config
# leaves out when they are the system's). The library is static, so the libraries it links are
# public requirements.
set(EASEL_PC_REQUIRES "freetype2 fontconfig gl libpng")
if(EASEL_WITH_SDL2)
  string(PREPEND EASEL_PC_REQUIRES "sdl2 ")
endif()
set(EASEL_PC_PREFIX "@EASEL_PC_PREFIX@")  # kept for the install step below
configure_file(cmake/easel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/easel.pc.in @ONLY)
install(CODE "
  set(EASEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/easel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/easel.pc @ONLY)"
  COMPONENT dev)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/easel.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
