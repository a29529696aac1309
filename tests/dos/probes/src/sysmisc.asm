; SYSMISC: small services of DOS: 33h AL=05h the boot drive, 2Eh and 54h the verify flag,
; 38h the country information, 59h the class, action and locus of an error, 34h the InDOS
; byte (0 between calls), INT 28h and the multiplex INT 2Fh with nothing installed (AL stays
; 00h), 0Dh disk reset, and a function DOS does not have (CF set, AX = 0001h).
;
; DOSBox 0.74 differs in two lines. Its 59h gives action 01h and locus 00h for a missing file;
; DOS gives action 03h (ask the user) and locus 02h (a block device) with class 08h (not
; found), as this DOS does. For the function DOS lacks (AH = F8h) DOSBox leaves CF clear and
; sets AL to 00h, the answer of the first DOS versions; this DOS answers every function it
; does not provide with CF = 1 and AX = 0001h (invalid function), so that a program finds out.
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

missing: db     "MISSING.XYZ", 0
country: times  34 db 0

main:   text    "33h AL=05h boot drive: DL="
        mov     ax, 3305h
        int     21h
        mov     al, dl
        call    put_hex2
        call    new_line
        text    "2Eh on, 54h: AL="
        mov     ax, 2E01h
        xor     dl, dl
        int     21h
        mov     ah, 54h
        int     21h
        call    put_hex2
        call    new_line
        text    "2Eh off, 54h: AL="
        mov     ax, 2E00h
        int     21h
        mov     ah, 54h
        int     21h
        call    put_hex2
        call    new_line
        text    "38h country:"
        mov     dx, country
        mov     ax, 3800h
        int     21h
        call    outcome
        text    "  date format, currency, thousands, decimal: "
        mov     ax, [country]
        call    put_hex4
        text    " "
        mov     si, country + 2
        call    put_asciz
        text    " "
        mov     si, country + 7
        call    put_asciz
        text    " "
        mov     si, country + 9
        call    put_asciz
        call    new_line
        text    "59h after opening a missing file: AX="
        mov     dx, missing
        mov     ax, 3D00h
        int     21h
        xor     bx, bx
        mov     ah, 59h
        int     21h
        call    put_hex4
        text    " class "
        mov     al, bh
        call    put_hex2
        text    " action "
        mov     al, bl
        call    put_hex2
        text    " locus "
        mov     al, ch
        call    put_hex2
        call    new_line
        text    "34h InDOS between calls: "
        mov     ah, 34h
        int     21h
        mov     al, [es:bx]
        call    put_hex2
        call    new_line
        text    "INT 28h returns"
        int     28h
        call    new_line
        text    "INT 2Fh AX=C000h, nothing installed: AL="
        mov     ax, 0C000h
        int     2Fh
        call    put_hex2
        call    new_line
        text    "0Dh disk reset returns"
        mov     ah, 0Dh
        int     21h
        call    new_line
        text    "AH=F8h, not a DOS function:"
        mov     ax, 0F812h
        clc
        int     21h
        push    ax
        pushf
        text    " CF="
        mov     al, '0'
        popf
        adc     al, 0
        call    put_char
        text    " AX="
        pop     ax
        call    put_hex4
        call    new_line
        finish  0
