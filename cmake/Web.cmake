# The web build (the `web` presets, Emscripten's toolchain): the library once, every program of
# programs/programs.json as a page of its own, and the static site in ${EASEL_SITE_DIR}:
#   index.html, <name>/index.html, <name>/<name>.js|.wasm|.worker.js, shared/runtime.js,
#   shared/fonts.pack (the desktop's face files, once for all demos).
# The OpenGL programs are built when the web OpenGL subset (backend/web/web_gl.cpp) is there.
set(EASEL_WEB_DEPS "/var/cache/easel-web/wasm" CACHE PATH
    "Where tools/web-deps.sh builds FreeType, libpng, zlib and giflib for WebAssembly")
set(EASEL_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the site is written")
set(web_source ${CMAKE_CURRENT_SOURCE_DIR})

# The libraries for WebAssembly: built (or found already built) at configure time.
execute_process(COMMAND ${web_source}/tools/web-deps.sh ${EASEL_WEB_DEPS}
                RESULT_VARIABLE deps_status ERROR_VARIABLE deps_log OUTPUT_QUIET)
if(NOT deps_status EQUAL 0)
  message(FATAL_ERROR "tools/web-deps.sh failed:\n${deps_log}")
endif()
function(web_import target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${EASEL_WEB_DEPS}/lib/${file}
                        INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()
web_import(ZLIB::ZLIB libz.a ${EASEL_WEB_DEPS}/include)
web_import(PNG::PNG libpng16.a ${EASEL_WEB_DEPS}/include)
set_property(TARGET PNG::PNG PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
web_import(GIF::GIF libgif.a ${EASEL_WEB_DEPS}/include)
web_import(Freetype::Freetype libfreetype.a ${EASEL_WEB_DEPS}/include/freetype2)
set_property(TARGET Freetype::Freetype PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
set(XXHASH_INCLUDE_DIR ${EASEL_WEB_DEPS}/include CACHE PATH "xxhash.h (header only)" FORCE)

# Debian's emcc finds acorn (its JavaScript optimiser needs it) only with NODE_PATH set; the
# links get it whether or not the build runs through the presets.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Threads everywhere: every object of a module with shared memory must be built for it.
add_compile_options(-pthread)
add_link_options(-pthread)

set(EASEL_WEB_GL OFF)
if(EXISTS ${web_source}/easel/src/backend/web/web_gl.cpp)
  set(EASEL_WEB_GL ON)
endif()
# The OpenGL programs link OpenGL::GL and OpenGL::GLU (the manifest's names). In the browser the
# gl* and glu* functions they call are the library's own OpenGL 1.1 subset over WebGL 2
# (easel/src/backend/web/gl11), declared by Emscripten's GL/gl.h and GL/glu.h.
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)

add_subdirectory(easel)
if(EASEL_WEB_GL)
  # OpenGL through WebGL 2 on a worker's OffscreenCanvas; no legacy GL emulation.
  set(web_gl ${web_source}/easel/src/backend/web)
  target_sources(easel PRIVATE ${web_gl}/web_gl.cpp ${web_gl}/gl11/context.cpp
                               ${web_gl}/gl11/glu.cpp ${web_gl}/gl11/webgl.cpp)
  target_compile_definitions(easel PRIVATE EASEL_HAVE_WEB_GL=1)
  target_link_options(easel INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
else()
  # Without the web OpenGL subset the library's OpenGL mode is never entered (the backend has
  # no contexts: EaselGLSelect answers -9), but gl.cpp still names its desktop calls.
  target_link_options(easel INTERFACE -sERROR_ON_UNDEFINED_SYMBOLS=0 -Wno-undefined)
endif()
add_subdirectory(common)
add_subdirectory(camera3d)
add_subdirectory(programs)

# ---- The pages ------------------------------------------------------------------------------
# main runs on a worker (the page's thread must never block), the window thread on another; the
# memory is fixed (growing shared memory slows every access from JavaScript).
set(EASEL_WEB_LINK_OPTIONS
    -sPROXY_TO_PTHREAD -sPTHREAD_POOL_SIZE=2 -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME=1
    -sENVIRONMENT=web,worker -sEXPORTED_RUNTIME_METHODS=FS,ENV,addRunDependency,removeRunDependency
    -sFORCE_FILESYSTEM=1)

# One page's module: <name>.js, .wasm and .worker.js in ${EASEL_SITE_DIR}/<name>/.
function(easel_web_page target name)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" OUTPUT_NAME ${name}
                        RUNTIME_OUTPUT_DIRECTORY ${EASEL_SITE_DIR}/${name})
  target_link_options(${target} PRIVATE ${EASEL_WEB_LINK_OPTIONS})
endfunction()

set(EASEL_WEB_PAGES "")
foreach(name ${EASEL_PROGRAMS})
  if(TARGET ${name})
    easel_web_page(${name} ${name})
    list(APPEND EASEL_WEB_PAGES ${name})
  endif()
endforeach()

# The font package: the files text_faces.cpp lists, from the desktop's font packages.
file(READ ${web_source}/easel/src/text_faces.cpp faces_source)
string(REGEX MATCHALL "\"[A-Za-z0-9_-]+\\.ttf\"" face_names "${faces_source}")
set(face_files "")
foreach(quoted ${face_names})
  string(REPLACE "\"" "" face ${quoted})
  unset(face_path CACHE)
  find_file(face_path ${face} PATHS /usr/share/fonts/truetype
            PATH_SUFFIXES liberation dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT face_path)
    message(FATAL_ERROR "web: the face ${face} is not installed (tools/install-deps.sh installs "
                        "fonts-liberation and fonts-dejavu-core)")
  endif()
  list(APPEND face_files ${face_path})
endforeach()
unset(face_path CACHE)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${EASEL_SITE_DIR}/shared/fonts.pack
                   COMMAND ${Python3_EXECUTABLE} ${web_source}/web/pack-fonts.py
                           ${EASEL_SITE_DIR}/shared/fonts.pack ${face_files}
                   DEPENDS ${web_source}/web/pack-fonts.py ${face_files}
                   COMMENT "Packing the fonts for the web")

# The site: tools/make-site.py writes the pages when it is there (after the shared files: the
# service worker's list is made from what shared/ holds), else bare pages are written here.
set(site_outputs ${EASEL_SITE_DIR}/shared/runtime.js ${EASEL_SITE_DIR}/shared/fonts.pack)
add_custom_command(OUTPUT ${EASEL_SITE_DIR}/shared/runtime.js
                   COMMAND ${CMAKE_COMMAND} -E copy ${web_source}/web/runtime.js
                           ${EASEL_SITE_DIR}/shared/runtime.js
                   DEPENDS ${web_source}/web/runtime.js)
if(EXISTS ${web_source}/tools/make-site.py)
  file(GLOB site_inputs CONFIGURE_DEPENDS ${web_source}/web/*)
  add_custom_target(web_pages ALL
                    COMMAND ${Python3_EXECUTABLE} ${web_source}/tools/make-site.py
                            --out ${EASEL_SITE_DIR}
                    WORKING_DIRECTORY ${web_source}
                    DEPENDS ${site_inputs} ${web_source}/programs/programs.json
                            ${web_source}/tools/make-site.py ${site_outputs}
                    COMMENT "Writing the site's pages")
else()
  set(links "")
  foreach(name ${EASEL_WEB_PAGES})
    string(APPEND links "<li><a href=\"${name}/index.html\">${name}</a></li>\n")
    configure_file(${web_source}/web/bare-demo.html.in ${EASEL_SITE_DIR}/${name}/index.html
                   @ONLY)
  endforeach()
  file(WRITE ${EASEL_SITE_DIR}/index.html
       "<!doctype html>\n<meta charset=\"utf-8\">\n<title>easel demos</title>\n<ul>\n${links}</ul>\n")
  add_custom_target(web_pages ALL)
endif()
add_custom_target(web_site ALL DEPENDS ${site_outputs})
add_dependencies(web_site web_pages ${EASEL_WEB_PAGES})

if(EASEL_BUILD_TESTS)
  # The input probe as a page of its own, outside the site: tests/web serves it beside it.
  set(EASEL_WEB_TEST_PAGES ${CMAKE_BINARY_DIR}/test-pages)
  add_executable(input_probe ${web_source}/tests/e2e/input_probe.cpp)
  target_link_libraries(input_probe PRIVATE easel easel_warnings)
  set_target_properties(input_probe PROPERTIES SUFFIX ".js"
                        RUNTIME_OUTPUT_DIRECTORY ${EASEL_WEB_TEST_PAGES}/input_probe)
  target_link_options(input_probe PRIVATE ${EASEL_WEB_LINK_OPTIONS})
  set(name input_probe)
  configure_file(${web_source}/web/bare-demo.html.in ${EASEL_WEB_TEST_PAGES}/input_probe/index.html
                 @ONLY)
  enable_testing()
  add_subdirectory(tests/web)
endif()
