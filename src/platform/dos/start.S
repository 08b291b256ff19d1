/* start.S: the .COM entry at 0x100: checks the memory block, moves the constant data to its place, moves to the program's own stack, zeroes .bss and the storage above it, enters dos_start. */

    .code16
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld                             /* compiled code counts on DF clear */
    /* DOS gave the block from the PSP (CS) up to PSP:[2]; the image,
       .bss, stack, transient storage and constant data must fit in it,
       and the least environment table start-up makes behind them (its
       empty string and 64 bytes): DOS's stack, at the block's top when
       that is under 64 KiB, then stays clear of the constant data while
       it moves. */
    movw    2, %ax
    movw    %cs, %bx
    subw    %bx, %ax
    cmpw    $__image_paragraphs + 5, %ax
    jb      .Lno_room

    /* The constant data lies behind .data in the file: up to its place
       behind the transient storage, from its last byte down, as the two
       overlap. Still on DOS's stack, which lies above both. */
    movw    $__rodata_load_end - 1, %si
    movw    $__rodata_end - 1, %di
    movw    $__rodata_size, %cx
    std
    rep movsb
    cld

    /* The stack DOS set (SP=FFFEh) lies past the block that EXEC keeps:
       move to our own, with the top half of ESP zero for 32-bit addressing. */
    movl    $__stack_top, %esp

    movw    $__bss_start, %di           /* .bss, the stack and the transient storage */
    movw    $__zeroed_end, %cx
    subw    %di, %cx
    xorw    %ax, %ax
    rep stosb

    calll   dos_start               /* never returns */

/* Also where the program ends when it cannot take back what it gave a
   command: its memory (dos_no_memory), or its constant data, read again
   from its own file (dos_file_lost). Both lie here, in the code that stays. */
    .globl  dos_no_memory
dos_no_memory:
.Lno_room:
    movw    $.Lno_room_len, %cx
    movw    $.Lno_room_text, %dx
.Lsay_and_end:
    movw    $2, %bx
    movb    $0x40, %ah
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21

    .globl  dos_file_lost
dos_file_lost:
    movw    $.Llost_len, %cx
    movw    $.Llost_text, %dx
    jmp     .Lsay_and_end

.Lno_room_text:
    .ascii  "Not enough memory to run this program\r\n"
    .set    .Lno_room_len, . - .Lno_room_text
.Llost_text:
    .ascii  "This program's own file can no longer be read\r\n"
    .set    .Llost_len, . - .Llost_text
.section .note.GNU-stack,"",@progbits
