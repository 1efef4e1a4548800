# Run at build time (cmake -P) beside the stripped programs in RELEASE_DIR:
# the license and the README as text that Windows opens (CR LF line ends;
# the README, which is not all ASCII, with a UTF-8 byte order mark, so that
# every Notepad reads it as UTF-8), and payload.nsh, the installed files'
# total in bytes for the installer's size. The README.txt of a download is
# the README followed by docs/windows.md, as its links lead nowhere there.
function(windows_text target bom)
  set(text "")
  foreach(source ${ARGN})
    file(READ ${SOURCE_DIR}/${source} part)
    if(NOT text STREQUAL "")
      string(APPEND text "\n")
    endif()
    string(APPEND text "${part}")
  endforeach()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${RELEASE_DIR}/${target}.new "${bom}${text}")
  file(RENAME ${RELEASE_DIR}/${target}.new ${RELEASE_DIR}/${target})
endfunction()
string(ASCII 239 187 191 bom)
windows_text(LICENSE.txt "" LICENSE)
windows_text(README.txt "${bom}" README.md docs/windows.md)

set(bytes 0)
foreach(name velvane.exe velvane-convert.exe LICENSE.txt README.txt)
  file(SIZE ${RELEASE_DIR}/${name} size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
file(WRITE ${RELEASE_DIR}/payload.nsh "!define PAYLOAD_BYTES ${bytes}\n")
