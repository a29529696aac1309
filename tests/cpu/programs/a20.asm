; A20 through the keyboard controller: writes a byte at FFFF:0010 and looks whether it went
; to 0000:0000 (the wrap at 1 MiB) with the gate off, then on (command D1h, output port DFh),
; then off again (DDh). Out: AL bit 0, 1, 2 = the byte wrapped in each state.
bits 16
cpu 8086            ; runs on the XT's 8088 too
org 0

start:
    push ds
    push es
    xor ax, ax
    mov ds, ax
    mov ax, 0xFFFF
    mov es, ax
    xor bl, bl
    call probe          ; off at boot
    or bl, al
    call wait_input
    mov al, 0xD1
    out 0x64, al
    call wait_input
    mov al, 0xDF
    out 0x60, al
    call probe
    shl al, 1
    or bl, al
    call wait_input
    mov al, 0xDD
    out 0x64, al
    call probe
    shl al, 1
    shl al, 1
    or bl, al
    mov al, bl
    pop es
    pop ds
    retf

; AL = 1 when a byte written at FFFF:0010 shows at 0000:0000.
probe:
    mov byte [0], 0x11
    mov byte [es:0x10], 0x22
    xor al, al
    cmp byte [0], 0x22
    jne .done
    mov al, 1
.done:
    ret

; The controller takes a byte once its input buffer (status bit 1) is empty.
wait_input:
    in al, 0x64
    test al, 2
    jnz wait_input
    ret
