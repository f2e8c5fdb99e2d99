# Installing the host program with its manual page, and the Debian package
# of both. The version text comes from VERSION through DIRLIST_VERSION,
# like the banner's.

include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/dirlist.1.in ${CMAKE_BINARY_DIR}/dirlist.1 @ONLY)
install(TARGETS dirlist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/dirlist.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: dpkg-shlibdeps works out the libraries the program needs
# (the C library and the terminal library, libtinfo6) from the binary
# itself, so the dependencies follow whatever it was linked with.
set(DIRLIST_MAINTAINER "dirlist developers <dirlist@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dirlist)
set(CPACK_PACKAGE_VERSION ${DIRLIST_VERSION})
set(CPACK_PACKAGE_CONTACT ${DIRLIST_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "directory lister for MS-DOS, presenting host folders as DOS drives")
set(CPACK_PACKAGE_DESCRIPTION "dirlist lists directory entries as MS-DOS reads them: 8.3 names, DOS
attributes, dates and wildcards, in columns, one name per line or in a long
listing, sorted by name or by time, whole trees included. This build
presents host folders as DOS drives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
