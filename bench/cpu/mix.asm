; The program mix of `make bench`: a sieve of Eratosthenes, a CRC-16 loop, block moves, near
; calls (a recursive Fibonacci) and multiply/divide, run N times, N read as a decimal number
; from the command tail at 81h. A .COM program: it ends with INT 21h AH=4Ch, so that DOSBox
; runs it as it stands, and a bare machine ends it at a HLT the vector leads to.
bits 16
cpu 286
org 0x100

kFlags equ 0x4000           ; the sieve's 8191 flags
kBuffer1 equ 0x6000         ; two blocks of 4096 words for the moves
kBuffer2 equ 0x8000
kSieveSize equ 8191

start:
    cld
    mov si, 0x81
    xor bx, bx
.parse:
    lodsb
    cmp al, ' '
    je .parse
    sub al, '0'
    jb .parsed
    cmp al, 9
    ja .parsed
    xor ah, ah
    imul bx, bx, 10
    add bx, ax
    jmp .parse
.parsed:
    mov [passes], bx
.pass:
    cmp word [passes], 0
    je .exit
    call sieve
    call crc16
    call moves
    mov ax, 16
    call fibonacci
    call muldiv
    dec word [passes]
    jmp .pass
.exit:
    mov ax, 0x4C00
    int 0x21

; The primes below 2 x 8191 + 3 by the classic byte sieve; DX = how many.
sieve:
    mov di, kFlags
    mov cx, kSieveSize
    mov al, 1
    rep stosb
    xor bx, bx
    xor dx, dx
.candidate:
    cmp byte [kFlags + bx], 0
    je .next
    mov ax, bx
    add ax, ax
    add ax, 3               ; the prime i + i + 3
    mov si, bx
    add si, ax
.strike:
    cmp si, kSieveSize
    jae .struck
    mov byte [kFlags + si], 0
    add si, ax
    jmp .strike
.struck:
    inc dx
.next:
    inc bx
    cmp bx, kSieveSize
    jb .candidate
    mov [primes], dx
    ret

; CRC-16 (polynomial 1021h, bit by bit) of the program's first 1024 bytes.
crc16:
    mov si, start
    mov cx, 1024
    xor dx, dx
.byte:
    lodsb
    xor dh, al
    mov bl, 8
.bit:
    shl dx, 1
    jnc .no_xor
    xor dx, 0x1021
.no_xor:
    dec bl
    jnz .bit
    loop .byte
    mov [crc], dx
    ret

; Block moves: REP MOVSW and REP STOSW over 4096 words, then a word copy loop.
moves:
    mov si, kBuffer1
    mov di, kBuffer2
    mov cx, 4096
    rep movsw
    mov di, kBuffer1
    mov cx, 4096
    mov ax, 0x5AA5
    rep stosw
    mov si, kBuffer2
    mov di, kBuffer1
    mov cx, 512
.copy:
    mov ax, [si]
    mov [di], ax
    add si, 2
    add di, 2
    loop .copy
    ret

; AX = the AX-th Fibonacci number, by near calls all the way down.
fibonacci:
    cmp ax, 2
    jb .done
    push ax
    dec ax
    call fibonacci
    mov bx, ax
    pop ax
    push bx
    sub ax, 2
    call fibonacci
    pop bx
    add ax, bx
.done:
    ret

; MUL, DIV, IMUL and IDIV, byte and word, each undone by the next.
muldiv:
    mov cx, 1000
    mov bx, 12345
.step:
    mov ax, cx
    mul bx
    div bx
    cwd
    imul bx
    idiv bx
    mov dl, cl
    or dl, 1
    mov al, dl
    mul dl
    div dl
    loop .step
    ret

passes: dw 0
primes: dw 0
crc: dw 0
