; CONIO: the console functions with standard input and output redirected to files. 02h and
; 09h turn a TAB into blanks up to the next multiple of 8 of DOS's column, which a CR sets
; back to 0; 01h echoes what it reads; 0Ah reads a line from the file and echoes it; handles
; 0 and 1 are files for 44h; at the end of the input 0Bh says nothing waits and 3Fh reads 0.
; Standard input (CONIO.in): "e", "hello" CR LF, "rest" CR LF.
;
; DOSBox 0.74 differs in three lines. It writes the TAB of 02h and 09h as it is, and 01h
; does not echo: DOS expands the TAB and echoes through its console output whatever standard
; output is, and this DOS does the same. At the end of the input DOSBox's 0Bh still answers
; FFh; this DOS answers 00h, as the input status of 44h AL=06h does for a file at its end
; (what DOS itself answers there was not found).
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

tabbed: db      "09h:", 9, "x", 13, 10, "$"
buffer: db      20, 0
        times   22 db 0
rest:   times   16 db 0

main:   mov     dx, tabbed
        mov     ah, 09h
        int     21h
        ; "ab", TAB, "c", CR, TAB, "Z", CR, LF through 02h
        mov     si, sequence
.put:   lodsb
        test    al, al
        jz      .read
        mov     dl, al
        mov     ah, 02h
        int     21h
        jmp     .put
.read:  text    "01h reads: "
        mov     ah, 01h
        int     21h
        text    " AL="
        call    put_hex2
        call    new_line
        text    "0Ah echo: "
        mov     dx, buffer
        mov     ah, 0Ah
        int     21h
        call    new_line
        text    "0Ah read "
        mov     al, [buffer + 1]
        xor     ah, ah
        call    put_decimal
        text    ": ["
        mov     si, buffer + 2
        mov     cl, [buffer + 1]
        xor     ch, ch
.show:  lodsb
        call    put_char
        loop    .show
        line    "]"
        text    "handle 0 is a file: "
        xor     bx, bx
        mov     ax, 4400h
        int     21h
        test    dl, 80h
        call    yes_if_zero
        text    "handle 1 is a file: "
        mov     bx, 1
        mov     ax, 4400h
        int     21h
        test    dl, 80h
        call    yes_if_zero
        text    "3Fh reads the rest: "
        xor     bx, bx
        mov     cx, 16
        mov     dx, rest
        mov     ah, 3Fh
        int     21h
        call    put_decimal
        call    new_line
        text    "0Bh at the end: AL="
        mov     ah, 0Bh
        int     21h
        call    put_hex2
        call    new_line
        text    "3Fh at the end: "
        xor     bx, bx
        mov     cx, 16
        mov     dx, rest
        mov     ah, 3Fh
        int     21h
        call    put_decimal
        call    new_line
        finish  0
sequence: db    "ab", 9, "c", 13, 9, "Z", 13, 10, 0
