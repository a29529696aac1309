; SYSINFO: a client of sysserv (INT 61h). Prints its version, the screen size it reports and
; the stored settings (sounds, language), plays its beep and switches its status line on at
; the bottom row, where the timer keeps it up to date: the date, the time and the lock keys.
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

language_names:
        dw      english, french, german
english: db     "English", 0
french: db      "French", 0
german: db      "German", 0

main:   call    need_sysserv

        ; 2Ch: DS:DX = the version text, NUL-terminated, in sysserv's segment.
        print   "sysserv version "
        push    ds
        mov     ah, 2Ch
        int     61h
        mov     si, dx
        call    print_asciz
        pop     ds
        println ""

        ; 0Dh: AX = rows and columns (AH rows, AL columns).
        mov     ah, 0Dh
        int     61h
        print   "screen: "
        push    ax
        mov     al, ah
        xor     ah, ah
        call    print_decimal
        print   " rows of "
        pop     ax
        xor     ah, ah
        call    print_decimal
        println " columns"

        ; 18h AL=00h: DL = 01h when the sounds are on.
        mov     ax, 1800h
        int     61h
        print   "sounds: "
        cmp     dl, 1
        jne     .off
        println "on"
        jmp     .language
.off:   println "off"

        ; 28h AL=00h: DH = the language of the status line.
.language:
        mov     ax, 2800h
        int     61h
        print   "language: "
        mov     bl, dh
        cmp     bl, 2
        jbe     .known
        xor     bl, bl          ; any other value acts as English
.known: xor     bh, bh
        shl     bx, 1
        mov     si, [language_names + bx]
        call    print_asciz
        println ""

        ; 15h AL=01h: the beep.
        mov     ax, 1501h
        int     61h
        println "beep played"

        ; 2Eh AL=01h: the status line on row 24 from column 1 (its anchor cell is one column
        ; left of DL); then time for the clock to tick.
        mov     ax, 2E01h
        mov     dx, 1801h
        int     61h
        println "status line on at row 24"
        mov     cx, 40
        call    wait_ticks
        exit    0
