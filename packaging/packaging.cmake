# Installing the host program with its manual page. The version text comes
# from VERSION through DIRLIST_VERSION, like the banner's.

include(GNUInstallDirs)

configure_file(${CMAKE_CURRENT_LIST_DIR}/dirlist.1.in ${CMAKE_BINARY_DIR}/dirlist.1 @ONLY)
install(TARGETS dirlist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/dirlist.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
