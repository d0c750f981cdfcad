# `cpack -G DEB` in the build folder: tessaly_<version>_<arch>.deb with the
# component "tessaly" only (so nothing but what Install.cmake lists can slip
# in), binaries stripped, and the library dependencies computed by
# dpkg-shlibdeps (Debian package dpkg-dev).
set(TESSALY_PACKAGE_MAINTAINER "The Tessaly developers <tessaly@invalid>"
  CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide a grey picture in the low bits of a colour picture")
set(CPACK_PACKAGE_DESCRIPTION [[
Tessaly hides a small grey picture, the watermark, in the low bits of the
darkest pixels of a colour picture (BMP, PNG, JPEG, TIFF or WebP), and gets it back from the
marked picture and the untouched source. The desktop program shows every
intermediate record line in a second window; tessaly-cli does the same work
without windows, and compares and describes pictures.]])
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};tessaly;/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TESSALY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

# The Python module is a package of its own, python3-tessaly (component
# "python" only), made by a second configuration that starts from the first:
# `cpack --config CPackPythonConfig.cmake` (scripts/package.sh runs both).
if(TARGET tessaly_python)
  set(TESSALY_DEB_PREFIX /usr)  # where CPack's DEB generator installs
  configure_file(${CMAKE_CURRENT_LIST_DIR}/python3-tessaly.prerm.in ${PROJECT_BINARY_DIR}/python3-tessaly/prerm @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackPython.cmake.in ${PROJECT_BINARY_DIR}/CPackPythonConfig.cmake @ONLY)
endif()
