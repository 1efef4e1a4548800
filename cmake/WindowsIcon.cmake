# The Windows icon, velvane.ico in the build folder, made from the desktop's
# PNG icons at build time (each size stored as PNG, which Windows reads).
# Each program that includes it gets the icon's path; the rule is made once.
set(VELVANE_WINDOWS_ICON ${CMAKE_BINARY_DIR}/velvane.ico)
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(velvane_icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND velvane_icon_pngs ${PROJECT_SOURCE_DIR}/ui/icons/velvane-${size}.png)
endforeach()
add_custom_command(OUTPUT ${VELVANE_WINDOWS_ICON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-ico ${VELVANE_WINDOWS_ICON} ${velvane_icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-ico ${velvane_icon_pngs}
  COMMENT "Making velvane.ico")
add_custom_target(velvane_windows_icon DEPENDS ${VELVANE_WINDOWS_ICON})
