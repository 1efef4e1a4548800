# The Windows downloads, in the build folder: velvane-VERSION-setup.exe, made
# by Debian's NSIS from velvane.nsi.in, and the portable
# velvane-VERSION-windows.zip (the same files in one folder, nothing to
# install). Both come with every build of the window.
find_program(MAKENSIS makensis REQUIRED)
set(VELVANE_SETUP ${CMAKE_BINARY_DIR}/velvane-${PROJECT_VERSION}-setup.exe)
set(VELVANE_ZIP ${CMAKE_BINARY_DIR}/velvane-${PROJECT_VERSION}-windows.zip)

# What ships is stripped, a tenth of the size: the symbols and the debug
# information stay in the programs of the build folder, which the tests run
# and a debugger reads.
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "No strip for the Windows programs (x86_64-w64-mingw32-strip, from binutils-mingw-w64-x86-64)")
endif()
set(release_dir ${CMAKE_BINARY_DIR}/release)
foreach(program velvane velvane-convert)
  add_custom_command(OUTPUT ${release_dir}/${program}.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${release_dir}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${release_dir}/${program}.exe $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Stripping ${program}.exe for the downloads")
endforeach()
set(VELVANE_EXE ${release_dir}/velvane.exe)
set(VELVANE_CONVERT_EXE ${release_dir}/velvane-convert.exe)
# Beside them, the license and the README as Windows text, in both
# downloads, and the installed files' bytes for the installer.
set(VELVANE_LICENSE_TXT ${release_dir}/LICENSE.txt)
set(VELVANE_README_TXT ${release_dir}/README.txt)
set(VELVANE_PAYLOAD_NSH ${release_dir}/payload.nsh)
add_custom_command(OUTPUT ${VELVANE_LICENSE_TXT} ${VELVANE_README_TXT} ${VELVANE_PAYLOAD_NSH}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DRELEASE_DIR=${release_dir}
    -P ${CMAKE_CURRENT_LIST_DIR}/DownloadFiles.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/DownloadFiles.cmake ${VELVANE_EXE} ${VELVANE_CONVERT_EXE}
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/windows.md
  COMMENT "Writing LICENSE.txt and README.txt for the downloads")
include(${PROJECT_SOURCE_DIR}/cmake/WindowsIcon.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velvane.nsi.in ${CMAKE_BINARY_DIR}/velvane.nsi.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/velvane.nsi INPUT ${CMAKE_BINARY_DIR}/velvane.nsi.configured)

add_custom_command(OUTPUT ${VELVANE_SETUP}
  COMMAND ${MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/velvane.nsi
  DEPENDS ${CMAKE_BINARY_DIR}/velvane.nsi ${VELVANE_EXE} ${VELVANE_CONVERT_EXE} velvane_windows_icon
    ${VELVANE_LICENSE_TXT} ${VELVANE_README_TXT} ${VELVANE_PAYLOAD_NSH}
  COMMENT "Making velvane-${PROJECT_VERSION}-setup.exe")

set(zip_folder ${CMAKE_BINARY_DIR}/zip/velvane-${PROJECT_VERSION})
add_custom_command(OUTPUT ${VELVANE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${VELVANE_EXE} ${VELVANE_CONVERT_EXE} ${VELVANE_LICENSE_TXT} ${VELVANE_README_TXT}
    ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VELVANE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
    ${CMAKE_COMMAND} -E tar cf ${VELVANE_ZIP} --format=zip velvane-${PROJECT_VERSION}
  DEPENDS ${VELVANE_EXE} ${VELVANE_CONVERT_EXE} ${VELVANE_LICENSE_TXT} ${VELVANE_README_TXT}
  COMMENT "Making velvane-${PROJECT_VERSION}-windows.zip")

add_custom_target(windows_downloads ALL DEPENDS ${VELVANE_SETUP} ${VELVANE_ZIP})
