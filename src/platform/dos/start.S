/* start.S: the .COM entry at 0x100: checks the memory block, unpacks the constant data, the code and .data to their places, moves to the program's own stack, zeroes .bss and the storage above it, enters dos_start; and the platform's own endings. */

    .code16

/* A sentence of the platform's endings: its text, .L<name>_text, and its
   length, .L<name>_len; point_at loads both for .Lsay (DX and CX). */
.macro sentence name, text
.L\name\()_text:
    .ascii  "\text"
    .set    .L\name\()_len, . - .L\name\()_text
.endm
.macro point_at name
    movw    $.L\name\()_text, %dx
    movw    $.L\name\()_len, %cx
.endm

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

    /* The file holds, right behind the resident part, the code and .data
       packed, then the constant data packed, each with a word of its
       count first (cmake/dos_pack.py, which also writes the constant
       data's count and place in the file into dos_rodata_packed and
       dos_rodata_packed_at). Still on DOS's stack, which lies above them
       all: the packed constant data up to end DOS_UNPACK_LEAD bytes past
       the constant data's end, then the packed code and .data up to end
       right below the constant data's place, each from its last byte
       down, as each may overlap where it was; then the constant data
       unpacked in place, then the code and .data, which may copy from it.
       The packer proves that no move and no unpacking writes a byte
       before it is read. */
    movw    dos_rodata_packed, %cx
    movw    dos_rodata_packed_at, %si
    addw    $0x100 - 1, %si             /* the file starts at 0x100 */
    addw    %cx, %si
    movw    $__rodata_packed_end - 1, %di
    std
    rep movsb
    leaw    1(%di), %bp                 /* the packed constant data */
    movw    $__resident_end, %si        /* the code's count */
    movw    (%si), %cx
    addw    %cx, %si
    incw    %si                         /* its last byte */
    movw    $__rodata_start - 1, %di
    rep movsb
    cld
    incw    %di
    pushw   %di                         /* the packed code and .data */
    movw    %bp, %si
    movw    $__rodata_packed_end, %bx
    movw    $__rodata_start, %di
    movw    $__rodata_end, %dx
    callw   dos_unpack
    popw    %si
    movw    $__rodata_start, %bx
    movw    $__unpacked_start, %di
    movw    $__unpacked_end, %dx
    callw   dos_unpack

    /* The stack DOS set (SP=FFFEh) lies past the block that EXEC keeps:
       move to our own, with the top half of ESP zero for 32-bit addressing. */
    movl    $__stack_top, %esp

    movw    $__bss_start, %di           /* .bss, the stack and the transient storage */
    movw    $__zeroed_end, %cx
    subw    %di, %cx
    xorw    %ax, %ax
    rep stosb

    calll   dos_start               /* never returns */

/* Start-up's own ending: too little memory for the program. */
.Lno_room:
    movw    $.Lno_room_text, %dx
    movw    $.Lno_room_len, %cx
    movw    $2, %bx
    movb    $0x40, %ah
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21

.Lno_room_text:
    .ascii  "Not enough memory to run this program\r\n"
    .set    .Lno_room_len, . - .Lno_room_text

/* The sum of the constant data as linked (cmake/rodata_sum.py patches it
   in: it lies here, where nothing is packed). */
    .globl  dos_rodata_sum
dos_rodata_sum:
    .word   0
/* The count of the packed constant data's bytes and where they begin in
   the file, written there by cmake/dos_pack.py likewise. */
    .globl  dos_rodata_packed
dos_rodata_packed:
    .word   0
    .globl  dos_rodata_packed_at
dos_rodata_packed_at:
    .word   0

/* Where the program ends when it cannot take back what it gave a command:
   its memory, held by a program the command left resident
   (dos_left_resident), or its constant data, read again from its own file
   (dos_file_lost); and where a critical error failed a call
   (dos_drive_failed). They lie in the code, which a command leaves in
   place, with their sentences: the constant data may be gone by then. */
    .section .text.dos_endings, "ax", @progbits
    .globl  dos_left_resident
dos_left_resident:
    point_at resident
.Lsay_and_end:
    callw   .Lsay
    movw    $0x4CFF, %ax
    int     $0x21

/* The file's constant data differs from what the build put there
   (dos_rodata_sum), or it could not be read: a critical error names its
   drive instead. */
    .globl  dos_file_lost
dos_file_lost:
    cmpb    $0, dos_critical_cause
    jne     dos_drive_failed
    point_at lost
    jmp     .Lsay_and_end

/* What a secret typed may have left goes first (the transient storage,
   where the texts lie, and the platform's wipe), then one sentence: the
   drive (or a device) and the cause of the last critical error; then, as
   after every mistake the operator can mend, the bell, "Press Enter to
   exit" and the wait for Enter (dos_wait_line), status 255. */
    .globl  dos_drive_failed
dos_drive_failed:
    calll   dos_wipe_traces
    movw    $__transient_start, %di
    movw    $__transient_buffers_size, %cx
    xorb    %al, %al
    rep stosb
    movw    $.Ldevice_text, %dx
    movb    dos_critical_drive, %al
    testb   %al, %al
    jz      1f
    movb    %al, .Ldrive_letter
    movw    $.Ldrive_text, %dx
1:  movw    $.Ldrive_len, %cx
    callw   .Lsay
    movb    dos_critical_cause, %al
    point_at protected
    cmpb    $0 + 1, %al
    je      2f
    point_at not_ready
    cmpb    $2 + 1, %al
    je      2f
    point_at fault
2:  callw   .Lsay
    point_at pause
    callw   .Lsay
    callw   dos_wait_line
    movw    $0x4CFF, %ax
    int     $0x21

/* DX: a text, CX: its length, for standard error. */
.Lsay:
    movw    $2, %bx
    movb    $0x40, %ah
    int     $0x21
    retw

    sentence resident, "A command left a program resident in the memory this program needs\r\n"
    sentence lost, "This program's own file can no longer be read\r\n"
/* The two heads are as long: one length serves both. */
.Ldrive_text:
    .ascii  "Drive "
.Ldrive_letter:
    .ascii  "A: "
    .set    .Ldrive_len, . - .Ldrive_text
.Ldevice_text:
    .ascii  "A device "
    sentence protected, "is write-protected.\r\n"
    sentence not_ready, "is not ready.\r\n"
    sentence fault, "failed: no disk, or a read or write fault.\r\n"
    sentence pause, "\007Press Enter to exit\r\n"

/* Unpacks SI up to BX into DI onwards (cmake/dos_pack.py's form), writing
   nothing past DX: returns DI at the end of what it wrote, with CF set
   when a token would have written past DX (the packed bytes are not what
   the build wrote). Start-up unpacks the constant data and the code by it,
   and the take-back the constant data it reads again (take_back.S): it
   lies in the start-up code, which stays in place. */
    .section .text.start, "ax", @progbits
    .globl  dos_unpack
dos_unpack:
    /* A byte 00..7F: that many literal bytes and one more follow. 80..BF:
       a copy of 2 + its low six bits bytes from the distance one byte
       gives, less one; C0..FF: of 3 + its low six bits from the distance
       a word gives. */
.Lunpack:
    cmpw    %bx, %si
    jae     .Lunpacked                  /* CF clear */
    xorw    %cx, %cx
    lodsb
    movb    %al, %cl
    testb   $0x80, %al
    jnz     .Lcopy
    incw    %cx
    movw    %di, %ax
    addw    %cx, %ax
    jc      .Ltoo_long
    cmpw    %dx, %ax
    ja      .Ltoo_long
    rep movsb
    jmp     .Lunpack
.Lcopy:
    andb    $0x3F, %cl
    incw    %cx
    incw    %cx
    testb   $0x40, %al
    jnz     .Lfar
    lodsb
    xorb    %ah, %ah
    incw    %ax
    jmp     .Lfrom
.Lfar:
    incw    %cx
    lodsw
.Lfrom:
    pushw   %si
    movw    %di, %si
    addw    %cx, %si
    jc      .Ltoo_far
    cmpw    %dx, %si
    ja      .Ltoo_far
    movw    %di, %si
    subw    %ax, %si
    rep movsb
    popw    %si
    jmp     .Lunpack
.Ltoo_far:
    popw    %si
.Ltoo_long:
    stc
.Lunpacked:
    retw

.section .note.GNU-stack,"",@progbits
