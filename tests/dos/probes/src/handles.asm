; HANDLES: handle functions beyond open, read, write and close: 45h duplicate (one position
; for both handles), 46h force a handle (standard output into a file and back), 44h on a file
; (drive C:, not written yet), 57h file time, 5Bh create new, 5Ah a file of DOS's naming,
; 43h attributes with read-only, 56h rename, 68h commit, and the lowest free handle after
; handle 0 is closed. Everything it makes it deletes.
;
; DOSBox 0.74 differs in two places, both DOSBox quirks: 57h keeps the time it set only until
; the file closes (the time read back is that of the close), and 43h takes the read-only bit
; without keeping it, so the file still opens for writing and can be deleted. DOS keeps the
; time set by 57h when the file closes and keeps read-only (3Dh for writing and 41h answer
; 5); this DOS does the same, with the host file's write permission as read-only.
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

name_a: db      "H1.DAT", 0
name_b: db      "H2.DAT", 0
name_c: db      "H3.DAT", 0
temp:   db      "\", 0
        times   14 db 0
abc:    db      "abcdef"
buf:    times   8 db 0
h1:     dw      0
h2:     dw      0
saved_out: dw   0

close:  mov     ah, 3Eh
        int     21h
        ret

main:   ; a file with six bytes, opened twice through 45h
        mov     dx, name_a
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        mov     [h1], ax
        mov     bx, ax
        mov     dx, abc
        mov     cx, 6
        mov     ah, 40h
        int     21h
        text    "44h on a new file: C: and written: "
        mov     bx, [h1]
        mov     ax, 4400h
        int     21h
        and     dl, 0FFh
        cmp     dl, 02h
        call    yes_if_zero
        mov     bx, [h1]
        xor     cx, cx
        xor     dx, dx
        mov     ax, 4200h
        int     21h
        text    "45h duplicate: "
        mov     bx, [h1]
        mov     ah, 45h
        int     21h
        call    outcome
        mov     [h2], ax
        mov     bx, [h1]
        mov     dx, buf
        mov     cx, 2
        mov     ah, 3Fh
        int     21h
        mov     bx, [h2]
        mov     dx, buf + 2
        mov     cx, 2
        mov     ah, 3Fh
        int     21h
        text    "reads through both share one position: "
        mov     ax, [buf + 2]
        cmp     ax, "cd"
        call    yes_if_zero
        mov     bx, [h1]
        call    close
        text    "the duplicate still reads after the first closed: "
        mov     bx, [h2]
        mov     dx, buf
        mov     cx, 8
        mov     ah, 3Fh
        int     21h
        cmp     ax, 2
        call    yes_if_zero
        mov     bx, [h2]
        call    close
        mov     dx, name_a
        mov     ah, 41h
        int     21h

        ; 46h: standard output into H2.DAT, then back
        mov     bx, 1
        mov     ah, 45h
        int     21h
        mov     [saved_out], ax
        mov     dx, name_b
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        mov     [h1], ax
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     dl, 'X'
        mov     ah, 02h
        int     21h
        mov     bx, [saved_out]
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [saved_out]
        call    close
        text    "46h sent 02h's X into the file: "
        mov     bx, [h1]
        xor     cx, cx
        xor     dx, dx
        mov     ax, 4200h
        int     21h
        mov     dx, buf
        mov     cx, 8
        mov     ah, 3Fh
        int     21h
        cmp     ax, 1
        jne     .x
        cmp     byte [buf], 'X'
.x:     call    yes_if_zero

        ; 57h: a time set stays with the file
        mov     bx, [h1]
        mov     cx, (10 << 11) | (30 << 5) | 5
        mov     dx, ((1999 - 1980) << 9) | (12 << 5) | 31
        mov     ax, 5701h
        int     21h
        mov     bx, [h1]
        call    close
        mov     dx, name_b
        mov     ax, 3D00h
        int     21h
        mov     [h1], ax
        mov     bx, ax
        mov     ax, 5700h
        int     21h
        text    "57h time and date after closing: "
        mov     ax, cx
        call    put_hex4
        text    " "
        mov     ax, dx
        call    put_hex4
        call    new_line
        mov     bx, [h1]
        call    close

        text    "5Bh on an existing file: "
        mov     dx, name_b
        xor     cx, cx
        mov     ah, 5Bh
        int     21h
        call    outcome
        text    "5Bh on a new name: "
        mov     dx, name_c
        xor     cx, cx
        mov     ah, 5Bh
        int     21h
        call    outcome
        mov     bx, ax
        call    close

        text    "5Ah in the root: "
        mov     dx, temp
        xor     cx, cx
        mov     ah, 5Ah
        int     21h
        call    outcome
        mov     bx, ax
        call    close
        text    "  the name it made is there: "
        mov     dx, temp
        mov     ax, 4300h
        int     21h
        call    outcome
        mov     dx, temp
        mov     ah, 41h
        int     21h

        text    "43h set read-only: "
        mov     dx, name_c
        mov     cx, 01h
        mov     ax, 4301h
        int     21h
        call    outcome
        text    "  attributes now: "
        mov     dx, name_c
        mov     ax, 4300h
        int     21h
        mov     al, cl
        call    put_hex2
        call    new_line
        text    "  3Dh for writing: "
        mov     dx, name_c
        mov     ax, 3D01h
        int     21h
        call    outcome
        text    "  41h: "
        mov     dx, name_c
        mov     ah, 41h
        int     21h
        call    outcome
        mov     dx, name_c
        xor     cx, cx
        mov     ax, 4301h
        int     21h
        mov     dx, name_c
        mov     ah, 41h
        int     21h
        mov     dx, name_c
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        mov     bx, ax
        call    close

        text    "56h H3.DAT to H2.DAT (taken): "
        mov     dx, name_c
        push    ds
        pop     es
        mov     di, name_b
        mov     ah, 56h
        int     21h
        call    outcome
        mov     dx, name_b
        mov     ah, 41h
        int     21h
        text    "56h H3.DAT to H2.DAT (free): "
        mov     dx, name_c
        mov     di, name_b
        mov     ah, 56h
        int     21h
        call    outcome
        text    "  H3.DAT gone: "
        mov     dx, name_c
        mov     ax, 3D00h
        int     21h
        call    outcome

        text    "68h commit: "
        mov     dx, name_b
        mov     ax, 3D02h
        int     21h
        mov     [h1], ax
        mov     bx, ax
        mov     ah, 68h
        int     21h
        call    outcome
        mov     bx, [h1]
        call    close

        ; handle 0 closed: the next open gets it
        xor     bx, bx
        call    close
        text    "after closing handle 0, 3Dh gives handle "
        mov     dx, name_b
        mov     ax, 3D00h
        int     21h
        call    put_decimal
        call    new_line
        mov     bx, ax
        call    close
        mov     dx, name_b
        mov     ah, 41h
        int     21h
        finish  0
