set(CPACK_PACKAGE_NAME velvane)
