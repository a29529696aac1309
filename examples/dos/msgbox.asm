; MSGBOX: a client of uiserv (INT 60h). Function 12h draws a double-framed message box with a
; title and leaves it on the screen; function 14h shows a second box, beeps, waits for a key
; and puts back what was under it.
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

message:
        db      "tsrdesk", 0                    ; the title
        db      "A message box of uiserv,", 0
        db      "drawn by INT 60h function 12h.", 0
        db      0
waiting:
        db      "Function 14h waits for a key", 0
        db      "and then removes this box.", 0
        db      0

main:   call    need_uiserv
        mov     ah, 12h
        mov     si, message
        mov     dx, 0305h               ; top-left corner: row 3, column 5
        xor     bh, bh
        int     60h
        call    below_the_boxes
        println "12h drew a box at row 3, column 5"

        mov     ah, 14h
        mov     si, waiting
        mov     dx, 0A08h
        mov     cx, 1                   ; wait for a key, then remove the box
        xor     bh, bh
        int     60h                     ; the cursor comes back where it was
        println "14h waited for a key and removed its box"
        exit    0

; The cursor to row 15, column 0, so that text written to the console does not cross the boxes.
below_the_boxes:
        mov     ah, 02h
        xor     bh, bh
        mov     dx, 0F00h
        int     10h
        ret
