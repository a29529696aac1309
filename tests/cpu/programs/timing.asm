; Interrupt timing: after a timer tick, BX passes of LOOP $ end just before the next tick
; would come, and DX more passes just after it. A hook of the program's own on INT 08h counts
; the ticks and chains to the BIOS's handler.
; In: BX, DX = the two pass counts. Out: AL = ticks after the first run, AH = after both.
bits 16
cpu 8086            ; runs on the XT's 8088 too
org 0

start:
    push es
    xor ax, ax
    mov es, ax
    cli
    mov ax, [es:8*4]
    mov [cs:old08], ax
    mov ax, [es:8*4+2]
    mov [cs:old08+2], ax
    mov word [es:8*4], hook
    mov [es:8*4+2], cs
    sti
    ; Wait for a tick to begin the count at its edge.
    mov ax, [cs:ticks]
.edge:
    cmp ax, [cs:ticks]
    je .edge
    mov word [cs:ticks], 0
    mov cx, bx
    loop $
    mov al, [cs:ticks]
    mov cx, dx
    loop $
    mov ah, [cs:ticks]
    ; Put the BIOS's handler back.
    cli
    mov bx, [cs:old08]
    mov [es:8*4], bx
    mov bx, [cs:old08+2]
    mov [es:8*4+2], bx
    sti
    pop es
    retf

hook:
    inc word [cs:ticks]
    jmp far [cs:old08]

ticks: dw 0
old08: dd 0
