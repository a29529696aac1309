; HLT: three halts with interrupts on, each woken by one timer tick (the BIOS's handler
; counts it in the data area at 0040:006C). Out: AX = ticks the BIOS counted meanwhile.
bits 16
cpu 8086            ; runs on the XT's 8088 too
org 0

start:
    push ds
    mov ax, 0x40
    mov ds, ax
    sti
    mov bx, [0x6C]
    hlt
    hlt
    hlt
    mov ax, [0x6C]
    sub ax, bx
    pop ds
    retf
