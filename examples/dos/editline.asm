; EDITLINE: a client of uiserv's line editor (INT 60h function 01h). The FieldBlock describes
; the text, the field on the screen with its frame, title and prompt, the keys that end the
; editing and two far routines of the program: the key source (here the BIOS keyboard, its
; keys as the editor's codes) and the hook the editor calls before it deletes text. The
; return code is 0 when Enter ended the editing, 1 for Esc.
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

MAX_LENGTH equ 30
text:   db      "tsrdesk"
        times   MAX_LENGTH + 1 - ($ - text) db 0
frame_texts:
        db      "Line editor", 0        ; the frame's title
        db      "Name: ", 0             ; the prompt
end_keys:
        dw      000Dh, 001Bh, 0         ; Enter, Esc

field:                                  ; the FieldBlock, 23h bytes
.text:          dw      text, 0         ; 00h far pointer, segment set at run time
.cursor_index:  dw      7               ; 04h the cursor after "tsrdesk"
.max_length:    dw      MAX_LENGTH      ; 06h
.column:        db      10              ; 08h
.row:           db      6               ; 09h
.options:       db      0               ; 0Ah
.initial_key:   dw      0               ; 0Bh none
.frame_texts:   dw      frame_texts, 0  ; 0Dh
.end_keys:      dw      end_keys, 0     ; 11h
.key_source:    dw      key_source, 0   ; 15h
.width:         db      44              ; 19h frame included
.frame_style:   db      1               ; 1Ah double
.custom_frame:  dw      0, 0            ; 1Bh not used
.delete_hook:   dw      delete_hook, 0  ; 1Fh

; The key source, reached by a far call: AX = the next key, a character as 00xxh, an
; extended key as 0100h + its scan code.
key_source:
        xor     ah, ah
        int     16h
        cmp     al, 0
        je      .extended
        cmp     al, 0E0h
        je      .extended
        xor     ah, ah
        retf
.extended:
        mov     al, ah
        mov     ah, 01h
        retf

; Called before each deletion with the characters about to go; this program lets them go.
delete_hook:
        retf

main:   call    need_uiserv
        mov     [field.text + 2], cs
        mov     [field.frame_texts + 2], cs
        mov     [field.end_keys + 2], cs
        mov     [field.key_source + 2], cs
        mov     [field.delete_hook + 2], cs
        mov     ah, 01h
        mov     si, field
        int     60h
        push    ax
        print   "edited text: "
        mov     si, text
        call    print_asciz
        println ""
        pop     ax
        cmp     ax, 000Dh
        jne     .escape
        exit    0
.escape:
        println "(ended with Esc)"
        exit    1
