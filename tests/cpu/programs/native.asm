; The meeting with native routines. Entry 0 installs an INT 60h handler written here:
;   AH=01h: is a key waiting? asks INT 16h (the native BIOS) and returns its ZF with RETF 2.
;   AH=02h: writes "ok" by INT 10h teletype (native), then calls the far routine whose address
;           the caller gave in CX:DX, with AX=6 pushed as an argument it releases (RETF 2).
;           Returns what it left in BX.
bits 16
cpu 8086            ; runs on the XT's 8088 too
org 0

install:
    push es
    xor ax, ax
    mov es, ax
    mov word [es:0x60*4], handler
    mov [es:0x60*4+2], cs
    pop es
    retf

handler:
    sti
    cmp ah, 1
    je .key
    cmp ah, 2
    je .write
    iret
.key:
    mov ah, 1
    int 0x16
    retf 2              ; the flags of INT 16h go back to the caller
.write:
    push ax
    mov [cs:target], dx
    mov [cs:target+2], cx
    mov ax, 0x0E6F      ; 'o'
    xor bx, bx
    int 0x10
    mov al, 0x6B        ; 'k'
    int 0x10
    mov ax, 6
    push ax
    call far [cs:target]
    pop ax
    iret

target: dd 0
