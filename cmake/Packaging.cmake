# A Debian package of what `cmake --install` puts in place (`make package`,
# through scripts/package). Its library dependencies come from the built
# programs (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELVANE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face the window's form names, which the window can do without (it falls
# back to another face), and Qt's platform plugin for a Wayland session
# without X, which the libraries' dependencies do not bring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-wayland")
# CPack puts the summary first, as the synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a hotlist file into a bookmark page")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velvane turns a hotlist file, a plain-text list of bookmarks in folders,
into a bookmark page: an HTML page that web browsers import as bookmarks,
with the folders, links and their order kept.
.
The package holds the desktop program velvane, a small window with file
dialogs, and the command-line converter velvane-convert.")
# Folders in the package as Debian expects them, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
