# Builds the browser page from the main build: web/ is a project of its own,
# configured with emscripten's toolchain (emcmake), so it goes in as an
# external project. The page lands in the build folder as velvane.html.
#
# Debian's emscripten finds its acorn only through NODE_PATH: set here for
# configuring, and by web/CMakeLists.txt for each link.
find_program(VELVANE_EMCMAKE emcmake REQUIRED)
include(ExternalProject)

set(VELVANE_PAGE ${CMAKE_BINARY_DIR}/velvane.html)
set(velvane_emscripten_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
ExternalProject_Add(velvane_page
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/web
  CONFIGURE_COMMAND ${velvane_emscripten_env} ${VELVANE_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
                    -DCMAKE_BUILD_TYPE=Release -DVELVANE_VERSION=${PROJECT_VERSION} -DVELVANE_PAGE=${VELVANE_PAGE}
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  BUILD_BYPRODUCTS ${VELVANE_PAGE}
)
