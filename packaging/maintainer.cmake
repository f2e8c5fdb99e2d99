# default_maintainer(RESULT SOURCE_DIR): the maintainer the Debian package
# names when DIRLIST_MAINTAINER is not given, as "Name <address>". Taken as
# Debian's own tools take it: DEBFULLNAME (or NAME) and DEBEMAIL (or
# EMAIL, which may hold the whole "Name <address>"); without an address
# there, the identity git commits under in SOURCE_DIR; without that, the
# project's own address.

set(DIRLIST_PROJECT_MAINTAINER "dirlist developers <dirlist@example.org>")

function(default_maintainer result source_dir)
    set(name "$ENV{DEBFULLNAME}")
    if(name STREQUAL "")
        set(name "$ENV{NAME}")
    endif()
    set(address "$ENV{DEBEMAIL}")
    if(address STREQUAL "")
        set(address "$ENV{EMAIL}")
    endif()
    if(address STREQUAL "")
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(COMMAND ${GIT_EXECUTABLE} config user.name
                WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE name
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            execute_process(COMMAND ${GIT_EXECUTABLE} config user.email
                WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE address
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
    endif()
    if(address MATCHES "^.+ <.+@.+>$")
        set(${result} "${address}" PARENT_SCOPE)
    elseif(NOT name STREQUAL "" AND address MATCHES "^[^ <>]+@[^ <>]+$")
        set(${result} "${name} <${address}>" PARENT_SCOPE)
    else()
        set(${result} "${DIRLIST_PROJECT_MAINTAINER}" PARENT_SCOPE)
    endif()
endfunction()
