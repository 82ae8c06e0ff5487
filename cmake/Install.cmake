# What `make install` and `make package` put on a system: the library with
# its SONAME, the header, the PDF component next to the library (it is
# loaded from there at run time), the tools, the man pages, a pkg-config
# file and a CMake package (find_package(VXPadLib) -> VXPadLib::VXPadLib).
# The message tables are compiled into the library, so no data files go along.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VXPAD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VXPadLib)

# The tools find the library relative to themselves, so a tree staged with
# DESTDIR or moved to another prefix works without LD_LIBRARY_PATH.
file(RELATIVE_PATH vx_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(vxpad PROPERTIES INSTALL_RPATH "$ORIGIN/${vx_bin_to_lib}")

install(TARGETS VXPadLib EXPORT VXPadLibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS VXPdfLib18 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(TARGETS vxpad vxpadsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/include/VXPadLib.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/man/vxpad.1 ${CMAKE_SOURCE_DIR}/man/vxpadsim.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# The Python binding (pure Python over ctypes) where Debian's python3 looks
# for packages, and the examples beside the other documentation.
set(VXPAD_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Where the vxpadlib Python package is installed, relative to the prefix")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/vxpadlib DESTINATION ${VXPAD_PYTHON_INSTALL_DIR}
  COMPONENT python PATTERN __pycache__ EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/examples/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vxpadlib/examples/python
  COMPONENT python USE_SOURCE_PERMISSIONS PATTERN __pycache__ EXCLUDE)

install(EXPORT VXPadLibTargets NAMESPACE VXPadLib:: DESTINATION ${VXPAD_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/templates/VXPadLibConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VXPadLibConfig.cmake INSTALL_DESTINATION ${VXPAD_CMAKE_DIR})
# A new minor version only adds functions; a new major version may break callers.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VXPadLibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VXPadLibConfig.cmake ${CMAKE_BINARY_DIR}/VXPadLibConfigVersion.cmake
  DESTINATION ${VXPAD_CMAKE_DIR} COMPONENT dev)

# vxpadlib.pc is written at install time, so that the prefix it names is the
# one installed to (`cmake --install --prefix`, CPack), not the configured one.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(VXPAD_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(VXPAD_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VXPAD_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/templates/vxpadlib.pc.in\"
    \"${CMAKE_BINARY_DIR}/install-pc/vxpadlib.pc\" @ONLY)
" COMPONENT dev)
install(FILES ${CMAKE_BINARY_DIR}/install-pc/vxpadlib.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
