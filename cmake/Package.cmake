# `make package`: one Debian package with the library, the header, the tools,
# the man pages, the pkg-config file and the CMake package. dpkg-shlibdeps
# works out the run-time dependencies from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxpadlib)
set(CPACK_PACKAGE_VENDOR "VXPadLib developers")
set(CPACK_PACKAGE_CONTACT "VXPadLib developers <vxpadlib@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "library and tools to drive electronic signature pads")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debug information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Also brings the ldconfig trigger, so the new SONAME link is made at install.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Text is drawn in the Liberation faces (they stand in for Arial and the
# other Windows fonts), found through fontconfig; nothing links to them, so
# dpkg-shlibdeps cannot see that need.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Removes the Python byte code of the package before its files go.
set(VXPAD_PACKAGE_PYTHON_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${VXPAD_PYTHON_INSTALL_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/prerm.in ${CMAKE_BINARY_DIR}/debian/prerm @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
