/* start.S: the .COM entry at 0x100: checks the memory block, moves the constant data to its place, unpacks the code and .data, moves to the program's own stack, zeroes .bss and the storage above it, enters dos_start; and the platform's own endings. */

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

    /* The constant data lies right behind the resident part in the file:
       up to its place behind the transient storage, from its last byte
       down, as the two may overlap. Still on DOS's stack, which lies above
       both. */
    movw    $__rodata_load_end - 1, %si
    movw    $__rodata_end - 1, %di
    movw    $__rodata_size, %cx
    std
    rep movsb

    cld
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

/* The sum of the constant data as the build wrote it into the file
   (cmake/rodata_sum.py patches it in once the program is packed: it lies
   here, where nothing is packed). */
    .globl  dos_rodata_sum
dos_rodata_sum:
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
    movw    $.Lresident_text, %dx
    movw    $.Lresident_len, %cx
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
    movw    $.Llost_text, %dx
    movw    $.Llost_len, %cx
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
    movw    $.Lprotected_text, %dx
    movw    $.Lprotected_len, %cx
    cmpb    $0 + 1, %al
    je      2f
    movw    $.Lnot_ready_text, %dx
    movw    $.Lnot_ready_len, %cx
    cmpb    $2 + 1, %al
    je      2f
    movw    $.Lfault_text, %dx
    movw    $.Lfault_len, %cx
2:  callw   .Lsay
    movw    $.Lpause_text, %dx
    movw    $.Lpause_len, %cx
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

.Lresident_text:
    .ascii  "A command left a program resident in the memory this program needs\r\n"
    .set    .Lresident_len, . - .Lresident_text
.Llost_text:
    .ascii  "This program's own file can no longer be read\r\n"
    .set    .Llost_len, . - .Llost_text
/* The two heads are as long: one length serves both. */
.Ldrive_text:
    .ascii  "Drive "
.Ldrive_letter:
    .ascii  "A: "
    .set    .Ldrive_len, . - .Ldrive_text
.Ldevice_text:
    .ascii  "A device "
.Lprotected_text:
    .ascii  "is write-protected.\r\n"
    .set    .Lprotected_len, . - .Lprotected_text
.Lnot_ready_text:
    .ascii  "is not ready.\r\n"
    .set    .Lnot_ready_len, . - .Lnot_ready_text
.Lfault_text:
    .ascii  "failed: no disk, or a read or write fault.\r\n"
    .set    .Lfault_len, . - .Lfault_text
.Lpause_text:
    .ascii  "\007Press Enter to exit\r\n"
    .set    .Lpause_len, . - .Lpause_text

/* The code and .data lie packed behind the constant data, a word with
   their count first (cmake/dos_pack.py): up to end where the constant data
   now begins, then unpacked from the bottom, above the resident part; the
   packer proves that no byte is written before it is read. This code lies
   with the constant data (com.ld), moved up with it: nothing it moves or
   writes reaches it, and a command gets its memory as the data's. */
    .section .unpack, "ax", @progbits
dos_unpack:
    movw    $__packed_load, %si
    movw    (%si), %cx
    addw    %cx, %si
    inc     %si
    movw    $__rodata_start - 1, %di
    std
    rep movsb
    cld
    leaw    1(%di), %si
    movw    $__unpacked_start, %di
    /* A byte 00..7F: that many literal bytes and one more follow. 80..BF:
       a copy of 2 + its low six bits bytes from the distance one byte
       gives, less one; C0..FF: of 3 + its low six bits from the distance
       a word gives. */
.Lunpack:
    cmpw    $__rodata_start, %si
    jae     .Lunpacked
    xorw    %cx, %cx
    lodsb
    movb    %al, %cl
    testb   $0x80, %al
    jnz     .Lcopy
    incw    %cx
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
    subw    %ax, %si
    rep movsb
    popw    %si
    jmp     .Lunpack
.Lunpacked:
    retw

.section .note.GNU-stack,"",@progbits
