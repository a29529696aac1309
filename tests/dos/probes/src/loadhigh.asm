; LOADHIGH: an MZ .EXE whose header asks for no extra memory at all (minimum and maximum
; allocation 0), which DOS loads at the top of the largest free block instead of right after
; the PSP; DS = ES = the PSP still, the stack where the header puts it.
;
; DOSBox 0.74 does not run it: its loader has no loading high and answers "Illegal command".
; DOS loads such a program as high as it can, at the top of the block; this DOS does too.
        cpu     8086
IMAGE_PARAGRAPHS equ 30h

section header start=0 vstart=0
        db      "MZ"
        dw      image_end % 512
        dw      (image_end + 511) / 512
        dw      0                       ; no relocations
        dw      2                       ; 32-byte header
        dw      0                       ; minimum extra paragraphs
        dw      0                       ; maximum: both 0, the module goes high
        dw      20h                     ; SS, from the module's start
        dw      100h                    ; SP
        dw      0
        dw      start                   ; IP
        dw      0                       ; CS
        dw      1Ch
        dw      0
        times   32 - ($ - $$) db 0

section code start=32 vstart=0
%include "out.inc"
psp:    dw      0

start:  mov     [cs:psp], ds
        push    cs
        pop     ds
        text    "DS is the PSP: "
        mov     es, [psp]
        cmp     word [es:0], 20CDh
        call    yes_if_zero
        text    "the module is not right after the PSP: "
        mov     ax, cs
        mov     bx, [psp]
        add     bx, 10h
        cmp     ax, bx
        jne     .high
        line    "no"
        jmp     .top
.high:  line    "yes"
.top:   text    "it ends at the top of the program's block: "
        mov     es, [psp]
        mov     ax, cs
        add     ax, IMAGE_PARAGRAPHS
        cmp     ax, [es:2]
        call    yes_if_zero
        text    "SS is the module's segment + 20h: "
        mov     ax, ss
        mov     bx, cs
        add     bx, 20h
        cmp     ax, bx
        call    yes_if_zero
        finish  0
        times   IMAGE_PARAGRAPHS * 16 - ($ - $$) db 0
image_end equ   32 + IMAGE_PARAGRAPHS * 16
