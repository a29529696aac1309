; PROCESS: 4Bh AL=03h loads overlays (a .COM as it is, an .EXE relocated by the factor the
; caller gives) without running them; a child that stays resident with INT 27h ends with 4Dh
; AX=0300h, and 4Dh tells it once; 50h makes another PSP current for 62h and 51h. The probe
; writes the programs it runs itself and deletes them.
;
; DOSBox 0.74 differs in one line: its 4Dh gives the return code again on a second call.
; DOS documents that it gives it once (the word is cleared once read), and this DOS does so.
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

ovl_com: db     "OVL.COM", 0
ovl_exe: db     "OVL.EXE", 0
kid:    db      "KID.COM", 0
com_bytes: db   11h, 22h, 33h, 44h
com_len equ     $ - com_bytes
; an .EXE of a 32-byte header and a 16-byte load module whose word at 0002h is relocated
exe_bytes:
        db      "MZ"
        dw      48                      ; bytes in the last page
        dw      1                       ; pages
        dw      1                       ; relocations
        dw      2                       ; header paragraphs
        dw      0, 0FFFFh               ; minimum and maximum allocation
        dw      0, 100h                 ; SS, SP
        dw      0                       ; checksum
        dw      0, 0                    ; IP, CS
        dw      1Ch                     ; the relocation table
        dw      0                       ; overlay
        dw      0002h, 0000h            ; the relocation: 0000:0002
        db      0AAh, 0BBh
        dw      0005h                   ; relocated
        times   12 db 0CCh
exe_len equ     $ - exe_bytes
kid_bytes:
        mov     dx, 110h                ; 110h bytes from the PSP: 11h paragraphs
        int     27h
kid_len equ     $ - kid_bytes
tail:   db      0, 13
params: dw      0, tail, 0, 5Ch, 0, 6Ch, 0
overlay: dw     0, 0                    ; load segment, relocation factor
block:  dw      0
save_sp: dw     0

; writes CX bytes at SI into the file named at DX
make:   push    cx
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        mov     bx, ax
        pop     cx
        mov     dx, si
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        ret

main:   mov     sp, 800h
        mov     bx, 80h
        mov     ah, 4Ah
        int     21h                     ; ES = PSP: keep 2 KiB
        mov     dx, ovl_com
        mov     si, com_bytes
        mov     cx, com_len
        call    make
        mov     dx, ovl_exe
        mov     si, exe_bytes
        mov     cx, exe_len
        call    make
        mov     dx, kid
        mov     si, kid_bytes
        mov     cx, kid_len
        call    make
        mov     bx, 10h
        mov     ah, 48h
        int     21h
        mov     [block], ax
        mov     [overlay], ax
        mov     word [overlay + 2], 1234h

        text    "4Bh 03h OVL.COM: "
        push    ds
        pop     es
        mov     dx, ovl_com
        mov     bx, overlay
        mov     ax, 4B03h
        int     21h
        call    outcome
        text    "  its bytes at the segment: "
        mov     es, [block]
        cmp     word [es:0], 2211h
        jne     .c1
        cmp     word [es:2], 4433h
.c1:    call    yes_if_zero
        text    "4Bh 03h OVL.EXE with factor 1234h: "
        push    ds
        pop     es
        mov     dx, ovl_exe
        mov     bx, overlay
        mov     ax, 4B03h
        int     21h
        call    outcome
        text    "  the load module without its header: "
        mov     es, [block]
        cmp     word [es:0], 0BBAAh
        call    yes_if_zero
        text    "  the relocated word: "
        mov     ax, [es:2]
        call    put_hex4
        call    new_line

        text    "4Bh KID.COM (INT 27h): "
        mov     ax, cs
        mov     [params + 4], ax
        mov     [params + 8], ax
        mov     [params + 12], ax
        push    ds
        pop     es
        mov     dx, kid
        mov     bx, params
        mov     [save_sp], sp
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:save_sp]
        sti
        push    cs
        pop     ds
        call    outcome
        text    "4Dh: "
        mov     ah, 4Dh
        int     21h
        call    put_hex4
        call    new_line
        text    "4Dh again: "
        mov     ah, 4Dh
        int     21h
        call    put_hex4
        call    new_line

        text    "50h to the parent's PSP, then 62h gives it: "
        mov     dx, [16h]
        mov     bx, dx
        mov     ah, 50h
        int     21h
        mov     ah, 62h
        int     21h
        push    bx
        mov     bx, cs
        mov     ah, 50h
        int     21h
        pop     bx
        cmp     bx, dx
        call    yes_if_zero
        text    "51h gives this program's again: "
        mov     ah, 51h
        int     21h
        mov     ax, cs
        cmp     ax, bx
        call    yes_if_zero

        mov     dx, ovl_com
        mov     ah, 41h
        int     21h
        mov     dx, ovl_exe
        mov     ah, 41h
        int     21h
        mov     dx, kid
        mov     ah, 41h
        int     21h
        finish  0
