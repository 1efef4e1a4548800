# The resources of velvane-convert.exe: the manifest (UTF-8 as the ANSI code
# page, long paths, no elevation), the version and the icon.
enable_language(RC)
include(${PROJECT_SOURCE_DIR}/cmake/WindowsIcon.cmake)
set(VELVANE_VERSION_QUAD "${PROJECT_VERSION}.0")
string(REPLACE "." "," VELVANE_VERSION_COMMAS "${VELVANE_VERSION_QUAD}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/velvane-convert.manifest
  ${CMAKE_CURRENT_BINARY_DIR}/velvane-convert.manifest @ONLY)
set(VELVANE_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/velvane-convert.manifest)
set(VELVANE_ICON ${VELVANE_WINDOWS_ICON})
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/velvane-convert.rc.in
  ${CMAKE_CURRENT_BINARY_DIR}/velvane-convert.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velvane-convert.rc PROPERTIES
  OBJECT_DEPENDS "${VELVANE_WINDOWS_ICON};${VELVANE_MANIFEST}")
target_sources(velvane-convert PRIVATE windows/windows_console.cpp ${CMAKE_CURRENT_BINARY_DIR}/velvane-convert.rc)
target_include_directories(velvane-convert PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows)
target_link_libraries(velvane-convert PRIVATE velvane_wide_text shell32)
add_dependencies(velvane-convert velvane_windows_icon)
