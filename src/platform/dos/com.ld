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

SECTIONS
{
    . = 0x100;

    .text : {
        KEEP(*(.text.start))          /* DOS jumps to 0x100: start-up comes first */
        *(.text .text.*)
    }

    .rodata : {
        *(.rodata .rodata.*)
    }

    .data : {
        *(.data .data.*)
    }

    /* Constructors would need start-up to walk .init_array; the program has none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run by the DOS start-up")

    /* Tables a static ELF link makes (the build links ELF, then takes the
       flat image): with no run-time relocations they stay empty. */
    .link_tables : { *(.got .got.plt .igot.plt .iplt .rel.*) }
    ASSERT(SIZEOF(.link_tables) == 0, "the DOS image cannot hold run-time relocations")

    /* The file ends here; .bss and the stack exist only in memory. */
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

    /* Paragraphs from the PSP to the top of the stack. The program's own
       environment table follows (paragraph-aligned, so a child gets it as
       its environment segment), sized at start to the environment it
       copies: the block AH=4Ah keeps ends with it. */
    __image_paragraphs = (__stack_top + 15) / 16;
    dos_env_table = __stack_top;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*)
    }
}

ASSERT(__stack_bottom >= __bss_end && __bss_start >= __image_end, "stack, .bss and image must not overlap")
ASSERT(__stack_top <= 0xFFF0, "the .COM image, .bss and stack must stay below 0xFFF0")
/* The environment table follows in the same segment: its largest size
   (OS_ENV_MAX in platform.h) must fit, or a large environment would stop
   the program at start. */
ASSERT(__stack_top <= 0x10000 - 2048, "the .COM image, .bss and stack must leave 2048 bytes for the environment table")
