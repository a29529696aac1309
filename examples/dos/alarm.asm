; ALARM: an appointment application in small, a client of alarmpop (INT 4Ah). It makes an
; AlarmListBlock with one entry for the next minute, hands its segment to alarmpop through
; sysserv's SystemDataBlock (INT 61h AX=2200h, word 10Dh) and sets the clock alarm (INT 1Ah
; AH=06h). When the alarm rings, alarmpop shows the entry in a popup with the alarm sound;
; Esc stops the sound and a second Esc closes the popup. While it waits the program keeps
; the BIOS keyboard buffer full, so that keys typed ahead wait until the popup has emptied
; the buffer (tsrdesk dos --keys holds keys back while the buffer is full).
        cpu     8086
        org     100h
        jmp     main
%include "client.inc"

BLOCK_PARAGRAPHS equ 20h
ENTRY           equ 100h        ; the one AlarmEntry, in the block's segment
LABEL_TEXT      equ 78h
POPUP_DEPTH     equ 0A6h
ALARM_COUNT     equ 0ABh
ALARM_ORDER     equ 0FCh
FILLER_KEY      equ 3920h       ; a blank, which the popup's flush takes away
WAIT_TICKS      equ 1400        ; about 77 seconds: more than a minute to the alarm

block:  dw      0
system_data: dw 0
label:  db      "tsrdesk ", 0
message: db     "Time for tea", 0

; print_bcd: AL as two BCD digits.
print_bcd:
        push    ax
        push    dx
        mov     dl, al
        shr     dl, 1
        shr     dl, 1
        shr     dl, 1
        shr     dl, 1
        add     dl, '0'
        mov     ah, 02h
        int     21h
        pop     dx
        pop     ax
        push    ax
        push    dx
        mov     dl, al
        and     dl, 0Fh
        add     dl, '0'
        mov     ah, 02h
        int     21h
        pop     dx
        pop     ax
        ret

main:   call    need_sysserv
        call    need_uiserv
        ; The memory block after the program's own, which a .COM first gives back.
        mov     bx, 1000h
        mov     ah, 4Ah
        int     21h
        mov     bx, BLOCK_PARAGRAPHS
        mov     ah, 48h
        int     21h
        jnc     .have_block
        println "no memory for the alarm list"
        exit    1
.have_block:
        mov     [block], ax
        mov     es, ax
        xor     di, di
        mov     cx, BLOCK_PARAGRAPHS * 8
        xor     ax, ax
        cld
        rep     stosw                   ; popupDepth 0, nothing queued yet
        mov     si, label
        mov     di, LABEL_TEXT
.copy_label:
        lodsb
        stosb
        test    al, al
        jnz     .copy_label

        ; The entry: today's date and the next minute, as the clock gives them (BCD).
        mov     ah, 04h
        int     1Ah                     ; CH century, CL year, DH month, DL day
        mov     [es:ENTRY + 0], dl
        mov     [es:ENTRY + 1], dh
        cmp     ch, 19h
        je      .year
        add     cl, 64h                 ; alarmpop's year byte beyond the 1900s
.year:  mov     [es:ENTRY + 2], cl
        mov     ah, 02h
        int     1Ah                     ; CH hour, CL minute
        mov     al, cl
        add     al, 1
        daa
        cmp     al, 60h
        jb      .minute
        xor     al, al
        mov     ah, ch
        xchg    al, ah
        add     al, 1
        daa
        cmp     al, 24h
        jb      .hour
        xor     al, al
.hour:  mov     ch, al
        mov     al, ah
.minute:
        mov     cl, al
        mov     [es:ENTRY + 3], ch
        mov     [es:ENTRY + 4], cl
        mov     byte [es:ENTRY + 5], 0  ; once
        mov     si, message
        mov     di, ENTRY + 6
.copy_text:
        lodsb
        stosb
        test    al, al
        jnz     .copy_text
        mov     word [es:ALARM_ORDER], ENTRY
        mov     byte [es:ALARM_COUNT], 1

        ; The block's segment where alarmpop looks for it.
        push    ds
        mov     ax, 2200h
        int     61h
        mov     bx, ds
        pop     ds
        mov     [system_data], bx
        push    es
        mov     es, bx
        mov     ax, [block]
        mov     [es:10Dh], ax
        pop     es

        ; The clock alarm at the entry's hour and minute.
        push    cx
        mov     ah, 07h
        int     1Ah
        pop     cx
        xor     dh, dh
        mov     ah, 06h
        int     1Ah
        print   "alarm set for "
        mov     al, ch
        call    print_bcd
        print   ":"
        mov     al, cl
        call    print_bcd
        println ", waiting for it"

        ; Wait until alarmpop has dropped the entry, with the keyboard buffer kept full.
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     si, [6Ch]               ; the tick count at the start
        pop     ds
.wait:  cmp     byte [es:ALARM_COUNT], 0
        je      .rang
.fill:  mov     cx, FILLER_KEY
        mov     ah, 05h
        int     16h
        test    al, al
        jz      .fill                   ; until the buffer is full
        sti
        hlt
        push    ds
        mov     ax, 40h
        mov     ds, ax
        mov     ax, [6Ch]
        pop     ds
        sub     ax, si
        cmp     ax, WAIT_TICKS
        jb      .wait
        call    forget_block
        println "the alarm did not ring: is alarmpop resident?"
        exit    1
.rang:  call    forget_block
        println "alarmpop showed the alarm and dropped the entry"
        exit    0

; The block goes when the program ends: alarmpop must not look for it any more, and the
; fillers left in the keyboard buffer go too.
forget_block:
        push    es
        mov     es, [system_data]
        mov     word [es:10Dh], 0
        pop     es
.flush: mov     ah, 01h
        int     16h
        jz      .done
        xor     ah, ah
        int     16h
        jmp     .flush
.done:  ret
