; NAMES: file names as DOS takes them. 29h parses names into FCBs (drive, wildcards, an
; extension cut to three letters, separators skipped); a host file named in lower case opens
; and is listed upper-case; a host name that is no 8.3 name is not on the drive, and a long
; name a program gives is cut to 8.3 before DOS looks for it; device names open in any form.
; The case's files: mixed.txt ("mixed"), TWO.TXT, longfilename.txt.
;
; DOSBox 0.74 differs in one line, where its drive shows a host name DOS could not hold: it
; lists longfilename.txt as LONGFI~1.TXT (a name of its own making). On this DOS's drive only
; host names that fit 8.3 are there. Both cut a long name a program gives to 8.3 before they
; look for it, so longfilename.txt and LONGFILE.TXT are not found.
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

fcb:    times   37 db 0
dta:    times   43 db 0
buf:    times   8 db 0
count:  dw      0

; parse the name at SI with flags AL; print AL, the drive byte and the 11 name bytes
parse:  push    si
        call    put_asciz
        pop     si
        text    " -> AL="
        push    ds
        pop     es
        mov     di, fcb
        mov     ah, 29h
        int     21h
        call    put_hex2
        cmp     al, 0FFh
        je      .name               ; what an invalid drive leaves in the FCB differs
        text    " drive "
        mov     al, [fcb]
        call    put_hex2
.name:  text    " ["
        mov     dx, fcb + 1
        mov     cx, 11
        call    write_out
        line    "]"
        ret

p1:     db      "readme.txt", 0
p2:     db      "  c:*.c", 0
p3:     db      "x:file.extension", 0
p4:     db      ";a?c", 0
mixed:  db      "MIXED.TXT", 0
long_name: db      "longfilename.txt", 0
cut:    db      "LONGFILE.TXT", 0
pattern: db     "*.TXT", 0
nul:    db      "NUL", 0
nul2:   db      "nul.dat", 0

main:   mov     si, p1
        mov     al, 0
        call    parse
        mov     si, p2
        mov     al, 1
        call    parse
        mov     si, p3
        mov     al, 0
        call    parse
        mov     si, p4
        mov     al, 1
        call    parse

        text    "open MIXED.TXT (host mixed.txt): "
        mov     dx, mixed
        mov     ax, 3D00h
        int     21h
        call    outcome
        jc      .listing
        mov     bx, ax
        mov     dx, buf
        mov     cx, 5
        mov     ah, 3Fh
        int     21h
        mov     ah, 3Eh
        int     21h
        text    "  it holds: "
        mov     dx, buf
        mov     cx, 5
        call    write_out
        call    new_line

.listing:
        mov     dx, dta
        mov     ah, 1Ah
        int     21h
        line    "*.TXT lists:"
        mov     dx, pattern
        xor     cx, cx
        mov     ah, 4Eh
        int     21h
.next:  jc      .listed
        text    "  "
        mov     si, dta + 1Eh
        call    put_asciz
        call    new_line
        mov     ah, 4Fh
        int     21h
        jmp     .next
.listed:
        text    "open longfilename.txt: "
        mov     dx, long_name
        mov     ax, 3D00h
        int     21h
        call    outcome
        text    "open LONGFILE.TXT: "
        mov     dx, cut
        mov     ax, 3D00h
        int     21h
        call    outcome

        text    "NUL takes 5 bytes: "
        mov     dx, nul
        mov     ax, 3D01h
        int     21h
        mov     bx, ax
        mov     dx, p1
        mov     cx, 5
        mov     ah, 40h
        int     21h
        call    put_decimal
        call    new_line
        mov     ah, 3Eh
        int     21h
        text    "nul.dat is the device too: "
        mov     dx, nul2
        mov     ax, 3D00h
        int     21h
        mov     bx, ax
        mov     ax, 4400h
        int     21h
        test    dl, 80h
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jz      .file
        line    "yes"
        finish  0
.file:  line    "no"
        finish  0
