; ARENA: the chain of memory control blocks as programs walk it, and the allocation
; strategies of 58h. The word before the list of lists (52h) is the first block's segment;
; from there 'M' blocks lead to a 'Z' block, past the program's own block and its
; environment, which the program owns. With two holes in the arena, first fit takes the
; lower, best fit the smaller one, last fit the top of the last free block.
;
; DOSBox 0.74 differs in one line: its best fit does not take the smaller hole, since its
; arena holds a small free block elsewhere (the probes' README says so of 48h), which is
; smaller still. This DOS's arena holds the two holes and the free rest only.
        cpu     8086
        org     100h
        jmp     main
%include "out.inc"

seen_own: db    0
seen_env: db    0
bad:    db      0
hole1:  dw      0
sep1:   dw      0
hole2:  dw      0
sep2:   dw      0

alloc:  mov     ah, 48h                 ; BX paragraphs; AX = segment
        int     21h
        ret
free:   mov     es, ax                  ; AX = segment
        mov     ah, 49h
        int     21h
        ret

main:   mov     ah, 52h
        int     21h
        mov     ax, [es:bx - 2]
        mov     dx, [2Ch]
        dec     dx                      ; the environment's block header
        mov     cx, cs
        dec     cx                      ; the program's
.walk:  mov     es, ax
        cmp     ax, cx
        jne     .env
        mov     byte [seen_own], 1
.env:   cmp     ax, dx
        jne     .kind
        mov     bx, cs
        cmp     [es:1], bx
        jne     .kind
        mov     byte [seen_env], 1
.kind:  mov     bl, [es:0]
        cmp     bl, 'Z'
        je      .end
        cmp     bl, 'M'
        jne     .broken
        add     ax, [es:3]
        inc     ax
        jmp     .walk
.broken:
        mov     byte [bad], 1
.end:   text    "the chain from 52h ends in a Z block: "
        cmp     byte [bad], 0
        call    yes_if_zero
        text    "the program's block is on it: "
        cmp     byte [seen_own], 1
        call    yes_if_zero
        text    "its environment is on it, owned by the program: "
        cmp     byte [seen_env], 1
        call    yes_if_zero

        text    "58h strategy at the start: "
        mov     ax, 5800h
        int     21h
        call    put_hex4
        call    new_line
        mov     ax, cs
        mov     es, ax
        mov     bx, 1000h
        mov     ah, 4Ah
        int     21h
        ; two holes: 30h paragraphs, then 10h, each behind a block that stays
        mov     bx, 30h
        call    alloc
        mov     [hole1], ax
        mov     bx, 1
        call    alloc
        mov     [sep1], ax
        mov     bx, 10h
        call    alloc
        mov     [hole2], ax
        mov     bx, 1
        call    alloc
        mov     [sep2], ax
        mov     ax, [hole1]
        call    free
        mov     ax, [hole2]
        call    free

        text    "first fit takes the lower hole: "
        mov     bx, 8
        call    alloc
        cmp     ax, [hole1]
        pushf
        call    free
        popf
        call    yes_if_zero
        text    "58h set best fit: "
        mov     ax, 5801h
        mov     bx, 1
        int     21h
        call    outcome
        text    "best fit takes the smaller hole: "
        mov     bx, 8
        call    alloc
        cmp     ax, [hole2]
        pushf
        call    free
        popf
        call    yes_if_zero
        text    "58h set last fit: "
        mov     ax, 5801h
        mov     bx, 2
        int     21h
        call    outcome
        text    "last fit takes the top of the last free block: "
        mov     bx, 8
        call    alloc
        push    ax
        dec     ax
        mov     es, ax
        cmp     byte [es:0], 'Z'
        pop     ax
        pushf
        call    free
        popf
        call    yes_if_zero
        text    "58h get: "
        mov     ax, 5800h
        int     21h
        call    put_hex4
        call    new_line
        mov     ax, 5801h
        xor     bx, bx
        int     21h
        finish  0
