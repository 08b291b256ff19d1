/* take_back.S: what the program takes back once a command has had its memory: its block, its environment table, zeroed transient storage and its constant data, read again from its own file, unpacked and checked. */

    .code16
    .section .text.take_back, "ax", @progbits

/* AX: the environment table's bytes, DX: the program's path (empty: the
   table stayed in place, nothing to read), CX: the paragraphs of the whole
   block. Called from compiled code (calll, EBX ESI EDI kept); returns
   only when all is back, and ends the program otherwise (start.S). */
    .globl  dos_take_back
dos_take_back:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    /* An EXEC that a critical error cut short (on_critical_error) leaves
       the blocks DOS took for the child owned by the program, whose only
       block since start-up is its own: each goes back. */
    pushw   %ax
    pushw   %cx
    pushw   %dx
    pushw   %es
    movb    $0x52, %ah
    int     $0x21
    movw    %es:-2(%bx), %dx                /* the first block's header */
    movw    %cs, %cx                        /* the PSP: the owner */
3:  movw    %dx, %es
    movb    %es:0, %al                      /* 'M': more follow */
    movw    %es:3, %bx                      /* paragraphs */
    incw    %dx
    cmpw    %cx, %es:1
    jne     4f
    cmpw    %cx, %dx
    je      4f
    pushw   %ax
    pushw   %bx
    movw    %dx, %es
    movb    $0x49, %ah
    int     $0x21
    popw    %bx
    popw    %ax
4:  addw    %bx, %dx
    cmpb    $0x4D, %al
    je      3b
    popw    %es
    popw    %dx
    popw    %cx
    popw    %ax
    movw    %ax, %si                        /* the table's bytes */
    movw    %cx, %bx
    movb    $0x4A, %ah                      /* ES = DS: the PSP */
    int     $0x21
    jc      dos_left_resident               /* a program the command left stays above */
    movw    %dx, %bx
    cmpb    $0, (%bx)
    je      1f
    /* The table up to its place, from its last byte down. */
    movw    %si, %cx
    leaw    __transient_start - 1(%si), %si
    movw    %cx, %di
    addw    $dos_env_table - 1, %di
    std
    rep movsb
    cld
    /* The transient storage as at start, then the constant data again. */
    movw    $__transient_start, %di
    movw    $__transient_buffers_size, %cx
    xorb    %al, %al
    rep stosb
    movw    $0x3D40, %ax                    /* read, deny none */
    int     $0x21
    jc      dos_file_lost
    movw    %ax, %bx
    movw    $0x4200, %ax
    xorw    %cx, %cx
    movw    dos_rodata_packed_at, %dx       /* the packed bytes, past their count */
    int     $0x21
    jc      dos_file_lost
    /* The packed bytes to end DOS_UNPACK_LEAD bytes past the constant
       data's end, where start-up unpacked them from too, then unpacked
       in place: to the constant data's end exactly, and no further. */
    movb    $0x3F, %ah
    movw    dos_rodata_packed, %cx
    movw    $__rodata_packed_end, %dx
    subw    %cx, %dx
    int     $0x21
    jc      dos_file_lost
    cmpw    %cx, %ax
    jne     dos_file_lost
    pushw   %bx
    movw    %dx, %si
    movw    $__rodata_packed_end, %bx
    movw    $__rodata_start, %di
    movw    $__rodata_end, %dx
    callw   dos_unpack
    popw    %bx
    jc      dos_file_lost
    cmpw    $__rodata_end, %di
    jne     dos_file_lost
    /* The bytes as the build wrote them, or another file of that name:
       two running sums, of the bytes and of the first, the second kept. */
    movw    $__rodata_start, %si
    movw    $__rodata_size, %cx
    xorw    %ax, %ax
    xorw    %di, %di
    xorw    %dx, %dx
2:  lodsb
    addw    %ax, %di
    addw    %di, %dx
    loop    2b
    cmpw    dos_rodata_sum, %dx
    jne     dos_file_lost
    movb    $0x3E, %ah
    int     $0x21
1:  popl    %edi
    popl    %esi
    popl    %ebx
    retl

    .section .note.GNU-stack, "", @progbits
