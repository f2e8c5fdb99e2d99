/* A small-model DOS .EXE: a 32-byte MZ header, the code in a segment of
   its own from offset 0, then the data segment, also from offset 0: the
   initialised data in the file, the BSS, the heap and the stack at its top
   only in memory. The header asks DOS for exactly the rest of a 64 KB data
   segment and needs no relocations: the start-up takes every segment from
   the registers DOS sets. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

/* __stack_reserve, the room at the top of the data segment that the heap
   leaves to the stack, comes from each program's own stack.ld: the
   build's stack check (check_stack.py) measures after every link how deep
   the stack can go and fails when that passes the reserve. */

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(__file_size % 512)                /* bytes in the last page */
        SHORT((__file_size + 511) / 512)        /* pages, the last partly */
        SHORT(0)                                /* relocations */
        SHORT(2)                                /* header paragraphs */
        SHORT(0x1000 - __data_size / 16)        /* paragraphs beyond the image, */
        SHORT(0x1000 - __data_size / 16)        /* at least and at most */
        SHORT(__code_size / 16)                 /* SS, after the code */
        SHORT(0xFFFC)                           /* SP */
        SHORT(0)                                /* checksum */
        SHORT(_start)                           /* IP */
        SHORT(0)                                /* CS */
        SHORT(0x1C)                             /* relocation table */
        SHORT(0)                                /* overlay */
        LONG(0)                                 /* pad to 32 bytes */
    }

    .text 0 : AT(0x20)
    {
        *(.text._start)
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_size = SIZEOF(.text);

    .data 0 : AT(0x20 + __code_size)
    {
        /* Nothing may live at offset 0: its address would be the null
           pointer. */
        LONG(0)
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        __init_array_end = .;
        . = ALIGN(16);
    }
    __data_size = SIZEOF(.data);
    __file_size = 0x20 + __code_size + __data_size;

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }

    /DISCARD/ :
    {
        *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*)
    }

    ASSERT(__code_size <= 0x10000, "the code is larger than its 64 KB segment")
    ASSERT(__bss_end <= 0xE000, "the data leaves the heap too little of its segment")
}
