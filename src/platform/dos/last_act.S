/* last_act.S: the resident part: the run's last act, at the low end of the program, with all memory above it given to the command it runs. */
/*
   os_run_last (last_act.cpp) calls dos_last_act with the act and what it
   needs besides; from then on nothing above the resident part and its room
   (dos_last_room, which lies over the code above: that never runs again)
   is used. In plain 16-bit code: the part stays a few hundred bytes.
   cmake/resident_check.py proves that nothing here refers above the part
   and its room, and follows every path for the stack it takes. */
#include "platform/dos/last_act.h"

    .code16

/* The program's break handler (INT 23h), for the whole run: from
   os_catch_breaks on, and for the last act until it ends (a command gets
   the system's, as every command does). It lies here, in the part that
   stays, so the last act keeps it when it gives the code above away.
   DOS calls it once it has left the call that met the break, on the
   program's stack with the program's registers, as if the INT 21h were
   still under way; where DOS put its own frames there differs from one
   kernel to the next, so the handler reads none of them. A break while
   dos_read_input waits ends that read: back to it as a read of 0 bytes,
   on the stack it had (the wait for the operator is over). A break in
   any other call returns to DOS (IRET), which makes the call again.
   Either way DOS's own handler, which would end the program, never runs. */
    .section .text.resident.on_break, "ax", @progbits
    .globl  on_break
on_break:
    movb    $1, %cs:dos_break_seen
    cmpw    $0, %cs:read_sp
    je      1f
    movw    %cs, %ax                        /* CS = DS = ES = SS, as in the read */
    movw    %ax, %ss
    movzwl  %cs:read_sp, %esp               /* the top half zero, as compiled code has it */
    movw    %ax, %ds
    movw    %ax, %es
    sti
    cld
    xorw    %ax, %ax                        /* 0 bytes, CF clear */
    jmp     .Lread_over
1:  iretw

/* A line of standard input read and dropped, as a wait for Enter: up to
   LF, Ctrl-Z, the end or a break; at a console CR, a Ctrl-C the console
   hands over as a byte and a Ctrl-Break's byte 0 too. For the last act's
   failed ending and the platform's own (start.S); near call. */
    .section .text.resident.wait_line, "ax", @progbits
    .globl  dos_wait_line
dos_wait_line:
    movw    $0x4400, %ax
    xorw    %bx, %bx
    int     $0x21
    xorw    %bp, %bp                        /* 1 at a console */
    andb    $0x83, %dl
    cmpb    $0x80, %dl
    jbe     5f
    incw    %bp
5:  xorw    %bx, %bx
    movw    $1, %cx
    movw    $wait_byte, %dx
    call    dos_read_input
    jc      6f
    decw    %ax
    jnz     6f
    movb    wait_byte, %al
    cmpb    $10, %al
    je      6f
    cmpb    $26, %al
    je      6f
    testw   %bp, %bp
    jz      5b
    cmpb    $13, %al                        /* Enter at a console */
    je      6f
    cmpb    $3, %al                         /* a Ctrl-C the console hands over as a byte */
    je      6f
    testb   %al, %al                        /* a Ctrl-Break's word 0000, or an extended key */
    jnz     5b
6:  ret

/* BX: a handle, CX: a count, DX: a buffer. Reads (AH=3Fh): AX and CF as
   DOS gives them, or AX=0 and CF clear when a break ends the wait. SI, DI
   and BP kept; near call. */
    .section .text.resident.read_input, "ax", @progbits
    .globl  dos_read_input
dos_read_input:
    movw    %sp, %cs:read_sp
    movb    $0x3F, %ah
    int     $0x21
.Lread_over:
    movw    $0, %cs:read_sp                 /* keeps CF */
    ret

/* The critical-error handler (INT 24h): DOS met a drive that is not
   ready, a write-protected disk, a read or write fault. It notes the drive
   (AL, a disk's when bit 7 of AH is clear) and the cause (the low byte of
   DI) for the platform, which tells them, and never asks the operator.
   Where DOS lets the call fail (bit 3 of AH, DOS 3.1 on), it answers
   "fail" (AL=3): DOS undoes what the call began and fails it with error
   83. Not in an EXEC (AH=4Bh in the caller's AX): a kernel may take a
   failed read of the image for its end and start the part it read. That
   call, and any where DOS allows no fail, returns straight to the
   program: DOS's own return frame (IP, CS, FLAGS) dropped, the program's
   AX BX CX DX SI DI BP DS ES taken back, the call failed with CF set and
   AX=2 (the blocks DOS took for the child the take-back gives back,
   take_back.S). It lies here too: a
   child inherits the vector, the last act's command too. */
    .section .text.resident.on_critical_error, "ax", @progbits
    .globl  on_critical_error
on_critical_error:
    testb   $0x80, %ah
    jz      1f
    movb    $-'A', %al                      /* a device: no drive */
1:  addb    $'A', %al
    movb    %al, %cs:dos_critical_drive
    xchgw   %ax, %di
    incw    %ax
    movb    %al, %cs:dos_critical_cause     /* the cause, plus one */
    decw    %ax
    xchgw   %ax, %di
    testb   $0x08, %ah
    jz      2f
    pushw   %bp
    movw    %sp, %bp
    cmpb    $0x4B, 9(%bp)                   /* the AH of the call: EXEC? */
    popw    %bp
    je      2f
    movb    $3, %al
    iretw
2:  addw    $6, %sp                         /* drop DOS's own frame */
    popw    %ax
    popw    %bx
    popw    %cx
    popw    %dx
    popw    %si
    popw    %di
    popw    %bp
    popw    %ds
    popw    %es
    pushw   %bp
    movw    %sp, %bp
    orw     $1, 6(%bp)                      /* CF in the program's saved FLAGS */
    popw    %bp
    movw    $2, %ax
    iretw

/* Set by the break handler, which reaches it through CS; read by the
   platform. Beside it the stack pointer of a read under way, 0 between. */
    .section .data.resident.break_seen, "aw", @progbits
    .globl  dos_break_seen
dos_break_seen:
    .byte   0
    .balign 2
read_sp:
    .word   0
wait_byte:
    .byte   0

/* The last critical error's drive letter (0: a device) and cause plus one
   (0: none since the platform last looked). */
    .section .data.resident.critical, "aw", @progbits
    .globl  dos_critical_drive, dos_critical_cause
dos_critical_drive:
    .byte   0
dos_critical_cause:
    .byte   0

    .section .text.resident, "ax", @progbits
/* AX: the act (OsLastAct), DX: the rest (MORE_ offsets). Still on the
   program's stack, where it pushes nothing: copies the texts down (each line
   feed as CR LF), builds the command tail, copies the environment, fills
   the exec block and moves to the resident stack. */
    .globl dos_last_act
dos_last_act:
    cld
    movw    %ax, %bx
    movw    $dos_last_room + ROOM_TEXTS, %bp
    movw    $dos_last_room + ROOM_AREA, %di
.Lnext_text:
    movw    (%bx), %si                      /* a pointer's low word, its offset in DS */
    movw    %di, 0(%bp)
.Lcopy:
    lodsb
    cmpb    $10, %al
    jne     1f
    movb    $13, (%di)
    incw    %di
1:  stosb
    testb   %al, %al
    jnz     .Lcopy
    addw    $4, %bx
    incw    %bp
    incw    %bp
    cmpw    $TEXT_REASONS, %bp
    jne     2f
    movw    %dx, %bx                        /* then the reasons */
2:  cmpw    $dos_last_room + ROOM_TEXTS + 2 * LAST_TEXTS, %bp
    jb      .Lnext_text
    movw    %di, %ax                        /* the end of the copies */

    /* The tail COMMAND.COM expects: count, switch character, "c ", the line, CR. */
    movw    TEXT_COMMAND_LINE, %si
    movw    $dos_last_room + ROOM_TAIL + 4, %di
3:  lodsb
    testb   %al, %al
    jz      4f
    stosb
    jmp     3b
4:  movb    $13, (%di)
    movw    %di, %cx
    subw    $dos_last_room + ROOM_TAIL + 1, %cx
    movb    %cl, dos_last_room + ROOM_TAIL
    movw    %dx, %bx
    movb    MORE_SWITCH_CHAR(%bx), %cl
    movb    %cl, dos_last_room + ROOM_TAIL + 1
    movw    $0x2063, dos_last_room + ROOM_TAIL + 2     /* "c " */
    movb    MORE_STATUS(%bx), %cl
    movb    %cl, dos_last_room + ROOM_STATUS

    /* The resident stack behind the copies, then the environment, paragraph-aligned. */
    addw    $DOS_LAST_STACK_SIZE + 15, %ax
    andw    $0xFFF0, %ax
    movw    %ax, %di
    movw    MORE_ENV(%bx), %si
    movw    MORE_ENV_BYTES(%bx), %cx
    rep movsb
    addw    $15, %di
    shrw    $4, %di
    movw    %di, dos_last_room + ROOM_KEEP
    movw    %ax, %sp                                /* SS = DS */
    movw    %ds, %dx
    movw    $dos_last_room + ROOM_EXEC, %di
    shrw    $4, %ax
    addw    %dx, %ax
    stosw                                           /* the environment's segment */
    movw    $dos_last_room + ROOM_TAIL, %ax
    stosw
    movw    %dx, %ax
    stosw
    movw    $0x5C, %ax                              /* the PSP's two FCBs */
    stosw
    movw    %dx, %ax
    stosw
    movw    $0x6C, %ax
    stosw
    movw    %dx, %ax
    stosw

/* On the resident stack: the block shrunk to the PSP, the resident part
   and the room, then the command and what follows it. */
    movb    $0x4A, %ah                      /* ES = DS: the PSP */
    movw    dos_last_room + ROOM_KEEP, %bx  /* a failed shrink leaves EXEC to fail with error 8 */
    int     $0x21
    pushw   %ds                             /* the system's break handler, from the PSP */
    ldsw    0x0E, %dx
    movw    $0x2523, %ax
    int     $0x21
    popw    %ds
    movw    %sp, dos_last_room + ROOM_SAVED_SP
    movw    $0x4B00, %ax
    movw    TEXT_INTERPRETER, %dx
    movw    $dos_last_room + ROOM_EXEC, %bx
    int     $0x21
    /* DOS 2.x may destroy SS:SP and DS: CS still holds the segment. */
    movw    %cs, %bx
    movw    %bx, %ss                        /* SP is loaded right after SS */
    movw    %cs:dos_last_room + ROOM_SAVED_SP, %sp
    movw    %bx, %ds
    movw    %bx, %es
    sbbw    %di, %di                        /* -1 when EXEC failed, its code in AX */
    movw    %ax, %si
    movw    $0x2523, %ax                    /* the program's break handler again */
    movw    $on_break, %dx
    int     $0x21
    movb    $0x41, %ah                      /* the script goes, whether or not it ran */
    movw    TEXT_DELETE_PATH, %dx
    int     $0x21
    testw   %di, %di
    jz      .Lran
    movw    TEXT_NOT_STARTED_HEAD, %dx
    call    say
    cmpw    $LAST_REASONS, %si
    jb      4f
    xorw    %si, %si
4:  addw    %si, %si
    movw    TEXT_REASONS(%si), %dx
    call    say
    movw    TEXT_NOT_STARTED_TAIL, %dx
    jmp     .Lfail

.Lran:
    movb    $0x3C, %ah
    xorw    %cx, %cx
    movw    TEXT_FILE_PATH, %dx
    int     $0x21
    movw    TEXT_NOT_CREATED, %dx
    jc      .Lfail
    movw    %ax, %bx
    movw    TEXT_FILE_BYTES, %dx
    call    write_text
    jc      .Lunwritten
    cmpw    %cx, %ax
    jne     .Lunwritten
    movb    $0x3E, %ah
    int     $0x21
    jc      .Lremove
    movw    $0x4C00, %ax
    int     $0x21

.Lunwritten:
    movb    $0x3E, %ah
    int     $0x21
.Lremove:
    movb    $0x41, %ah
    movw    TEXT_FILE_PATH, %dx
    int     $0x21
    movw    TEXT_NOT_WRITTEN, %dx

/* DX: the text of the failure; then the failed ending, a line read and
   dropped (dos_wait_line), the status. */
.Lfail:
    call    say
    movw    TEXT_FAILED_END, %dx
    call    say
    call    dos_wait_line
    movb    dos_last_room + ROOM_STATUS, %al
    movb    $0x4C, %ah
    int     $0x21

/* DX: a text for standard error. */
say:
    movw    $2, %bx
/* BX: a handle, DX: a text, written whole: CX its length, AX and CF as DOS gives them. */
write_text:
    movw    %dx, %di
    xorw    %ax, %ax
    movw    $-1, %cx
    repne scasb
    notw    %cx
    decw    %cx
    movb    $0x40, %ah
    int     $0x21
    ret

    .section .note.GNU-stack, "", @progbits
