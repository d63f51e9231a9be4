# Installation of the demos and the two Debian packages, built by CPack (tools/make-packages.sh):
#   easel-demos   /usr/bin/easel-demos (the launcher, the one command on PATH), the demos in
#                 /usr/lib/easel-demos, the desktop entry and its icon, the manual page
#   libeasel-dev  easel/easel.h, libeasel.a, the CMake package, the pkg-config file, the
#                 examples and the guide (install component "dev", cmake/Install.cmake)
# Each carries the copyright file and changelog Debian expects in /usr/share/doc/<package>.
# The launcher looks for the demos in ../lib/easel-demos from its own directory, so the layout
# works under any prefix (cmake --install build/release --prefix ~/.local).

set(EASEL_PACKAGE_MAINTAINER "easel developers <easel@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

# Debian wants the changelog and manual pages compressed with gzip -9n (no name, no time stamp,
# so the packages are reproducible).
function(easel_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
set(pkg ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(gz ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gz})
easel_gzip(${pkg}/changelog ${gz}/changelog.gz)
easel_gzip(${pkg}/easel-demos.1 ${gz}/easel-demos.1.gz)
add_custom_target(easel_package_files ALL DEPENDS ${gz}/changelog.gz ${gz}/easel-demos.1.gz)

# ---- easel-demos --------------------------------------------------------------------------------
if(TARGET easel-demos)
  set(doc share/doc/easel-demos)
  install(FILES README.md ${pkg}/copyright ${gz}/changelog.gz DESTINATION ${doc}
          COMPONENT demos)
  install(DIRECTORY docs/gallery DESTINATION ${doc}/docs COMPONENT demos)  # README's pictures
  install(FILES ${gz}/easel-demos.1.gz DESTINATION share/man/man1 COMPONENT demos)
  foreach(size 48 128)
    install(FILES ${pkg}/icon-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
            RENAME easel-demos.png COMPONENT demos)
  endforeach()
endif()

# ---- libeasel-dev ---------------------------------------------------------------------------
set(doc share/doc/libeasel-dev)
install(FILES ${pkg}/copyright ${gz}/changelog.gz docs/guide.md DESTINATION ${doc} COMPONENT dev)
install(FILES examples/bounce.cpp examples/text.cpp examples/CMakeLists.txt
        DESTINATION ${doc}/examples COMPONENT dev)

# ---- CPack ----------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL demos dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EASEL_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_DEMOS_PACKAGE_NAME easel-demos)
set(CPACK_DEBIAN_DEMOS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_DEMOS_DESCRIPTION "physics teaching demos in one graphics window each
Fourteen short interactive physics programs for the classroom: particles
falling into a black hole, attraction, pursuit curves, troop movements, galaxy
rotation laws, binary stars, lightning and magnetic fields in 2D and 3D.
.
The easel-demos command opens a launcher that lists them with their controls.
Runs can be recorded and replayed exactly, and captured as PNG and GIF.")
# The libraries the programs link are found by dpkg-shlibdeps; the fonts the text output looks
# for and a GLX driver for the OpenGL demos (loaded by SDL, not linked) are named here.
set(CPACK_DEBIAN_DEMOS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEMOS_PACKAGE_DEPENDS
    "fonts-liberation, fonts-dejavu-core, libgl1, libglx-mesa0 | libglx-vendor")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libeasel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "one graphics window for small C++ programs (development files)
easel gives a program one fixed-size window: four off-screen pages for
flicker-free animation, a 256-colour palette or true colour, pixels, lines,
circles, rectangles and text, a key queue and the mouse, and OpenGL.
.
This package holds the header easel/easel.h, the static library, the CMake
package (find_package(easel) gives easel::easel) and the pkg-config file
(pkg-config --cflags --libs easel), with examples and a guide to writing
your own program in /usr/share/doc/libeasel-dev.")
# A program built on the static library links what it links: their development packages.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libsdl2-dev, libfreetype-dev, libfontconfig-dev, libgl-dev, libpng-dev, libgif-dev")
# The faces the text functions look for (as easel-demos has them).
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkg-config, cmake")
include(CPack)
