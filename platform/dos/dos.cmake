# The DOS programs: the same compiler in 16-bit real-mode code, our own
# run-time and linker script, one .EXE per program in build/dos/. This is a
# second toolchain beside the host's, so it runs as custom commands;
# add_dos_program is called from any folder of the build.

set(DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos)
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/program.ld)

# Real mode on a 386: 32-bit int, long and pointers, every address an
# offset below 64 KB. An address the assembler has to shorten is a fault,
# hence --fatal-warnings. Records are laid out without padding, as a
# 16-bit compiler lays them out, and static data aligned no further than
# its type asks: the 386 reads unaligned fields, through pointers too, and
# a table's slots are most of the heap.
set(DOS_COMPILE_OPTIONS
    -m16 -march=i386 -Os -std=c++17
    -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fcf-protection=none -fno-threadsafe-statics -fno-use-cxa-atexit
    -mgeneral-regs-only -mregparm=3 -mpreferred-stack-boundary=2 -fpack-struct -malign-data=abi
    -ffunction-sections -fdata-sections --param=min-pagesize=0 -fomit-frame-pointer
    -fstack-usage
    -Wall -Wextra -Werror=array-bounds -Wno-address-of-packed-member -Wa,--fatal-warnings
    -DDIRLIST_DOS -DDIRLIST_VERSION="${DIRLIST_VERSION}"
    -I${PROJECT_SOURCE_DIR}
)

# The run-time every DOS program is linked with.
set(DOS_RUNTIME_SOURCES
    platform/dos/start.cpp
    platform/dos/heap.cpp
    platform/dos/stdio.cpp
    platform/dos/string.cpp
    platform/dos/qsort.cpp
    platform/dos/termcap.cpp
    platform/dos/services.cpp
)

# add_dos_program(TARGET FILE source...): builds build/dos/FILE from the
# sources (paths relative to the project) and the run-time.
function(add_dos_program target file)
    set(objects)
    foreach(source IN LISTS ARGN DOS_RUNTIME_SOURCES)
        set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}/${source}.o)
        get_filename_component(object_dir ${object} DIRECTORY)
        add_custom_command(
            OUTPUT ${object}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${object_dir}
            COMMAND ${CMAKE_CXX_COMPILER} ${DOS_COMPILE_OPTIONS} -MD -MF ${object}.d
                    -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            DEPFILE ${object}.d
            COMMENT "Compiling ${source} for DOS"
            VERBATIM)
        list(APPEND objects ${object})
    endforeach()

    set(program ${DOS_OUTPUT_DIR}/${file})
    set(joined ${CMAKE_CURRENT_BINARY_DIR}/${target}/${target}.o)
    # The binary output format links without section garbage collection,
    # so the unused functions are dropped in a relocatable link first.
    add_custom_command(
        OUTPUT ${program}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_OUTPUT_DIR}
        COMMAND ${CMAKE_LINKER} -m elf_i386 -r --gc-sections -e _start -o ${joined} ${objects}
        COMMAND ${CMAKE_LINKER} -m elf_i386 --fatal-warnings -T ${DOS_LINKER_SCRIPT}
                -Map ${CMAKE_CURRENT_BINARY_DIR}/${target}/${target}.map -o ${program} ${joined}
        DEPENDS ${objects} ${DOS_LINKER_SCRIPT}
        COMMENT "Linking ${file}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${program})
    set_target_properties(${target} PROPERTIES DOS_PROGRAM ${program})
endfunction()
