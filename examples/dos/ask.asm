; ASK: a client of uiserv (INT 60h). Function 13h asks a yes/no question in a box and returns
; AX = 0001h for yes, 0000h for no, FFFFh for Esc; any other answer is asked again. The return
; code says what was answered: 0 yes, 1 no, 2 Esc.
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

question:
        db      "Save", 0                       ; the title
        db      "Save the changes (Y/N)? ", 0   ; the prompt

main:   call    need_uiserv
        mov     ah, 13h
        mov     si, question
        mov     dx, 0814h                       ; the box at row 8, column 20
        int     60h
        cmp     ax, 1
        je      .yes
        test    ax, ax
        jz      .no
        println "cancelled with Esc"
        exit    2
.yes:   println "the answer is yes"
        exit    0
.no:    println "the answer is no"
        exit    1
