# The library for other programs (install component "dev"): easel/easel.h, libeasel.a, the CMake
# package (find_package(easel) -> easel::easel) and the pkg-config file (pkg-config easel).
# Every path is relative to the prefix, so `cmake --install --prefix P --component dev` gives a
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

# pkg-config: the prefix is found from the .pc file's own place (${pcfiledir}). The library is
# static, so the libraries it links are public requirements.
file(RELATIVE_PATH EASEL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" EASEL_PC_TO_PREFIX "${EASEL_PC_TO_PREFIX}")
set(EASEL_PC_REQUIRES "freetype2 fontconfig gl libpng")
if(EASEL_WITH_SDL2)
  string(PREPEND EASEL_PC_REQUIRES "sdl2 ")
endif()
configure_file(cmake/easel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/easel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/easel.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
