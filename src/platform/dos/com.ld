/* com.ld: lays a DOS .COM image out in its one 64 KiB segment, the PSP below 0x100. */

OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The PSP DOS builds at offset 0 of the program's segment. */
dos_psp = 0;

/* Stack kept inside the memory block the program keeps during EXEC. The
   build measures the deepest call path, prints it, and fails when this is
   less than twice that; the rest is room for hardware interrupts and the
   network redirector's handlers, which run on the program's stack. */
DOS_STACK_SIZE = 1536;
/* The resident part's own stack during the last act; checked the same way.
   It serves the DOS calls of the last act and the interrupts taken meanwhile. */
DOS_LAST_STACK_SIZE = 512;
/* Room behind the constant data for its packed bytes' end: see .rodata. */
DOS_UNPACK_LEAD = 16;

SECTIONS
{
    . = 0x100;

    .start : {
        KEEP(*(.text.start))          /* DOS jumps to 0x100: start-up comes first */
    }

    /* The resident part (last_act.S): what stays of the program while
       the run's last act runs the Registry Editor, with the PSP and the
       start-up code below it. Nothing in it may reach above it: the build
       checks its references (cmake/resident_check.py). */
    .resident : {
        __resident_start = .;
        *(.text.resident .text.resident.*)
        *(.rodata.resident .rodata.resident.*)
        *(.data.resident .data.resident.*)
        . = ALIGN(16);
        __resident_end = .;
    }

    /* The code and .data lie in memory right above the resident part, and
       in the file behind the constant data, both packed
       (cmake/dos_pack.py): start-up unpacks them to their place (start.S). The file holds them
       as linked until they are packed, with the gap between them. */
    .text : AT(__resident_end + SIZEOF(.rodata)) {
        *(.text .text.*)
    }
    __text_end = .;
    __unpacked_start = ADDR(.text);
    __packed_load = LOADADDR(.text);

    /* The last act's room: the texts it copies down, its stack
       (DOS_LAST_STACK_SIZE, placed behind the texts it copied) and the
       environment the Registry Editor gets. It lies over the code above
       the resident part, which never runs again once the last act has
       begun; what it copies from lies higher up. */
    .last_room __resident_end (NOLOAD) : {
        *(.last_room)
    }
    ASSERT(SIZEOF(.last_room) == 0 || __resident_end + SIZEOF(.last_room) + DOS_LAST_STACK_SIZE <= __text_end,
           "the last act's room must lie in the code it overwrites")
    . = __text_end;

    .data : AT(LOADADDR(.text) + (ADDR(.data) - ADDR(.text))) {
        *(.data .data.*)
    }
    __unpacked_end = .;

    /* Constructors would need start-up to walk .init_array; the program has none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run by the DOS start-up")

    /* Tables a static ELF link makes (the build links ELF, then takes the
       flat image): with no run-time relocations they stay empty. */
    .link_tables : { *(.got .got.plt .igot.plt .iplt .rel.*) }
    ASSERT(SIZEOF(.link_tables) == 0, "the DOS image cannot hold run-time relocations")

    /* .bss and the stack exist only in memory. */
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }

    /* The stack: plain symbols, not a section, so it cannot be placed
       anywhere but after .bss. */
    . = ALIGN(16);
    __stack_bottom = .;
    . += DOS_STACK_SIZE;
    __stack_top = .;

    /* Storage nothing reads across an outside command (OS_TRANSIENT), then
       the constant data: a child gets both while it runs, as the block
       AH=4Ah keeps then ends with the stack and the environment, moved down
       here meanwhile. The constant data is read again from the program's
       own file afterwards (take_back.S); it lies right behind the
       resident part in the file, packed, and start-up and the take-back
       unpack it here. */
    .transient __stack_top (NOLOAD) : {
        __transient_start = .;
        *(os_transient)
        . = ALIGN(16);
        __transient_buffers_end = .;
    }
    __transient_buffers_size = __transient_buffers_end - __transient_start;

    .rodata __transient_buffers_end : AT(__resident_end) {
        __rodata_start = .;
        *(.text_transient)            /* code that runs only between commands (OS_TRANSIENT_CODE) */
        *(.rodata .rodata.*)
        __rodata_end = .;
    }
    __rodata_load = LOADADDR(.rodata);
    __rodata_load_end = LOADADDR(.rodata) + SIZEOF(.rodata);
    __rodata_size = SIZEOF(.rodata);
    /* The constant data lies packed in the file: start-up, and the
       take-back after each command, place its packed bytes to end this far
       past its end and unpack it in place (cmake/dos_pack.py proves that
       the unpacking never overtakes what it has still to read). */
    . += DOS_UNPACK_LEAD;
    __rodata_packed_end = .;
    . = ALIGN(16);
    __transient_end = .;

    /* Start-up zeroes .bss, the stack and the transient storage. */
    __zeroed_end = __transient_buffers_end;

    /* Paragraphs from the PSP to the end of the transient storage. The
       program's own environment table follows (paragraph-aligned, so a
       child gets it as its environment segment), sized at start to the
       environment it copies: the program's whole block ends with it. */
    __image_paragraphs = (__transient_end + 15) / 16;
    dos_env_table = __transient_end;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*)
    }
}

ASSERT(__stack_bottom >= __bss_end && __bss_start >= __image_end, "stack, .bss and image must not overlap")
ASSERT(__rodata_start >= __rodata_load, "start-up moves the constant data up, from its last byte down")
ASSERT(__transient_end <= 0xFFF0, "the .COM image, .bss, stack, transient storage and constant data must stay below 0xFFF0")
/* The environment table follows in the same segment, where its offsets
   end: its largest size (OS_ENV_MAX in platform.h) must fit below 64 KiB
   whatever block DOS gives, as start-up sizes it by the block. */
ASSERT(__transient_end <= 0x10000 - 2048, "the program must leave 2048 bytes of its segment for the environment table")
