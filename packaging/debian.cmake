# The Debian package of the host program (cpack -G DEB): the program, its
# manual page, the copyright file and changelog that Debian's policy asks
# of every package, and lintian's overrides. The package is native: its
# changelog is changelog.gz.

include(${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake)

if(NOT DEFINED CACHE{DIRLIST_MAINTAINER})
    default_maintainer(maintainer ${PROJECT_SOURCE_DIR})
    set(DIRLIST_MAINTAINER "${maintainer}" CACHE STRING
        "Maintainer named in the Debian package and its changelog: Name <address>")
endif()
message(STATUS "Debian package maintainer: ${DIRLIST_MAINTAINER}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
compress_for_install(${CMAKE_BINARY_DIR}/changelog)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian reads a package's overrides from /usr/share/lintian/overrides
# only: an install under another prefix has no use for them.
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/lintian-overrides\"
            DESTINATION /usr/share/lintian/overrides RENAME dirlist)
    endif()")

# dpkg-shlibdeps works out the libraries the program needs (the C library
# and the terminal library, libtinfo6) from the binary itself, so the
# dependencies follow whatever it was linked with.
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
