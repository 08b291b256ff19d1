/* start.S: the .COM entry at 0x100: checks the memory block, moves to the program's own stack, zeroes .bss, enters dos_start. */

    .code16
    .section .text.start, "ax", @progbits
    .globl _start
_start:
    cld                             /* compiled code counts on DF clear */
    /* DOS gave the block from the PSP (CS) up to PSP:[2]; the image,
       .bss and stack must fit in it. */
    movw    2, %ax
    movw    %cs, %bx
    subw    %bx, %ax
    cmpw    $__image_paragraphs, %ax
    jb      .Lno_room

    /* The stack DOS set (SP=FFFEh) lies past the block that EXEC keeps:
       move to our own, with the top half of ESP zero for 32-bit addressing. */
    movl    $__stack_top, %esp

    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorw    %ax, %ax
    rep stosb

    calll   dos_start               /* never returns */

.Lno_room:
    movw    $2, %bx
    movw    $.Lno_room_len, %cx
    movw    $.Lno_room_text, %dx
    movb    $0x40, %ah
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21

.Lno_room_text:
    .ascii  "Not enough memory to run this program\r\n"
    .set    .Lno_room_len, . - .Lno_room_text
.section .note.GNU-stack,"",@progbits
