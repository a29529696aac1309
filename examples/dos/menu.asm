; MENU: a client of uiserv (INT 60h). Function 0Fh runs a menu with a double frame, the list's
; title on the top edge and a second column of texts; Up, Down, PgUp and PgDn move, Enter or
; an item's first letter chooses, Esc cancels. The return code is the chosen item's number
; (255 for Esc).
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

items:  db      "Fruit", 0              ; the title
        db      "Apple", 0
        db      "Banana", 0
        db      "Cherry", 0
        db      "Date", 0
        db      0
prices: db      "0.30", 0
        db      "0.25", 0
        db      "2.10", 0
        db      "4.00", 0
        db      0
names:  dw      items + 6, items + 12, items + 19, items + 26

main:   call    need_uiserv
        mov     ah, 0Fh
        mov     al, 01h                 ; mode: double frame, no height limit
        xor     cx, cx                  ; top row item 0, current item 0
        mov     dx, 0410h               ; frame at row 4, column 16
        mov     si, items
        mov     di, prices
        push    ds
        pop     es
        xor     bh, bh
        int     60h
        cmp     ax, 0FFFFh
        jne     .chosen
        println "no choice (Esc)"
        exit    255
.chosen:
        push    ax
        print   "chosen: "
        xor     ah, ah
        mov     bx, ax
        shl     bx, 1
        mov     si, [names + bx]
        call    print_asciz
        println ""
        pop     ax
        mov     ah, 4Ch
        int     21h
