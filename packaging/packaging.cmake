# Installing the host program with its manual page, the Debian package of
# the two, and the DOS release archive. The version text comes from VERSION
# through DIRLIST_VERSION, like the banner's.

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

# build/dirlist-VERSION-dos.zip: DIRLIST.EXE and its manual DIRLIST.TXT,
# plain text with CR LF line ends for DOS.
if(DIRLIST_DOS)
    set(DOS_MANUAL ${DOS_OUTPUT_DIR}/DIRLIST.TXT)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/DIRLIST.TXT.in ${DOS_MANUAL} @ONLY NEWLINE_STYLE CRLF)
    set(DOS_ARCHIVE ${CMAKE_BINARY_DIR}/dirlist-${DIRLIST_VERSION}-dos.zip)
    get_target_property(dos_program dirlist_dos DOS_PROGRAM)
    find_program(ZIP_PROGRAM zip)
    if(ZIP_PROGRAM)
        # -k marks the entries as made on DOS, -X leaves out the Unix extra
        # fields, -j stores the bare names. The old archive goes first, as
        # zip would only update it.
        add_custom_command(
            OUTPUT ${DOS_ARCHIVE}
            COMMAND ${CMAKE_COMMAND} -E rm -f ${DOS_ARCHIVE}
            COMMAND ${ZIP_PROGRAM} -q -k -X -j ${DOS_ARCHIVE} ${dos_program} ${DOS_MANUAL}
            DEPENDS ${dos_program} ${DOS_MANUAL}
            COMMENT "Packing dirlist-${DIRLIST_VERSION}-dos.zip"
            VERBATIM)
        add_custom_target(dos_archive ALL DEPENDS ${DOS_ARCHIVE})
        # The program is built by its own target, not a second time here.
        add_dependencies(dos_archive dirlist_dos)
    else()
        message(WARNING "zip is missing: dirlist-${DIRLIST_VERSION}-dos.zip is not made")
    endif()
endif()
