// Jump stubs for a library opened on first use (see lazy_lib.hpp): each listed
// name becomes a hidden function that jumps to the library's own function of
// that name, found on its first call, with the caller's registers and stack
// untouched, so any signature works (C++ members, variadic C functions, any
// return). Hidden, so the library's calls of its own functions and other
// libraries' calls never reach them. When the library or a name is missing,
// the call throws std::runtime_error naming it.
//
// One use per file, in a file kept out of the unity batches (the helper names
// below are that file's own):
//   #define VORLA_LIBFOO_FUNCTIONS(X) X(0, foo_open) X(1, foo_close)
//   VORLA_LAZY_JUMP_STUBS("libfoo.so.1", VORLA_LIBFOO_FUNCTIONS)
// The indices count from 0 in order. A call of a function not listed fails the
// link with an undefined reference until it is added.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "base/lazy_lib.hpp"

#define VORLA_LAZY_STUB_NAME_(i, sym) #sym,

#define VORLA_LAZY_STUB_TEXT_(i, sym)                                     \
    "    .globl " #sym "\n"                                               \
    "    .hidden " #sym "\n"                                              \
    "    .type " #sym ", @function\n"                                     \
    "    .p2align 4\n" #sym ":\n"                                         \
    "    .cfi_startproc\n"                                                \
    "    mov vorla_lazy_slots+8*" #i "(%rip), %r11\n"                     \
    "    test %r11, %r11\n"                                               \
    "    jz 1f\n"                                                         \
    "    jmp *%r11\n"                                                     \
    "1:  push $" #i "\n"                                                  \
    "    .cfi_adjust_cfa_offset 8\n"                                      \
    "    jmp vorla_lazy_slow\n"                                           \
    "    .cfi_endproc\n"                                                  \
    "    .size " #sym ", .-" #sym "\n"

// The first call of a stub pushes its index and comes here: the argument
// registers (and %rax, the vector-register count of a variadic call) are kept
// around the look-up, then the stub's frame is left as the caller made it and
// the real function is entered. The call frame information lets an exception
// from the look-up reach the caller.
#define VORLA_LAZY_SLOW_TEXT_ \
    "    .text\n" \
    "    .p2align 4\n" \
    "    .type vorla_lazy_slow, @function\n" \
    "vorla_lazy_slow:\n" \
    "    .cfi_startproc\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %rdi\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %rsi\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %rdx\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %rcx\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %r8\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %r9\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    push %rax\n" \
    "    .cfi_adjust_cfa_offset 8\n" \
    "    sub $136, %rsp\n" \
    "    .cfi_adjust_cfa_offset 136\n" \
    "    movdqu %xmm0, 0(%rsp)\n" \
    "    movdqu %xmm1, 16(%rsp)\n" \
    "    movdqu %xmm2, 32(%rsp)\n" \
    "    movdqu %xmm3, 48(%rsp)\n" \
    "    movdqu %xmm4, 64(%rsp)\n" \
    "    movdqu %xmm5, 80(%rsp)\n" \
    "    movdqu %xmm6, 96(%rsp)\n" \
    "    movdqu %xmm7, 112(%rsp)\n" \
    "    mov 192(%rsp), %rdi\n" \
    "    call vorla_lazy_resolve\n" \
    "    mov %rax, %r11\n" \
    "    movdqu 0(%rsp), %xmm0\n" \
    "    movdqu 16(%rsp), %xmm1\n" \
    "    movdqu 32(%rsp), %xmm2\n" \
    "    movdqu 48(%rsp), %xmm3\n" \
    "    movdqu 64(%rsp), %xmm4\n" \
    "    movdqu 80(%rsp), %xmm5\n" \
    "    movdqu 96(%rsp), %xmm6\n" \
    "    movdqu 112(%rsp), %xmm7\n" \
    "    add $136, %rsp\n" \
    "    .cfi_adjust_cfa_offset -136\n" \
    "    pop %rax\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %r9\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %r8\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %rcx\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %rdx\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %rsi\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    pop %rdi\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    add $8, %rsp\n" \
    "    .cfi_adjust_cfa_offset -8\n" \
    "    jmp *%r11\n" \
    "    .cfi_endproc\n" \
    "    .size vorla_lazy_slow, .-vorla_lazy_slow\n"

#define VORLA_LAZY_JUMP_STUBS(soname, LIST)                                                     \
    namespace {                                                                                 \
    const char* const kLazyNames[] = {LIST(VORLA_LAZY_STUB_NAME_)};                             \
    constexpr unsigned kLazyCount = sizeof(kLazyNames) / sizeof(kLazyNames[0]);                 \
    telka_desktop_lib::lib::LazyLib& lazy_stub_lib() {                                          \
        static telka_desktop_lib::lib::LazyLib lib(soname);                                     \
        return lib;                                                                             \
    }                                                                                           \
    }                                                                                           \
    /* The resolved addresses, read by the stubs (null until the first call); */               \
    /* local to the file, like the look-up below, under the names the stubs use. */            \
    __attribute__((used)) static void* vorla_lazy_slots_[kLazyCount] __asm__("vorla_lazy_slots"); \
    /* Called by a stub on its first call: the function's address, or a throw. */              \
    __attribute__((used)) static void* vorla_lazy_resolve_(std::uintptr_t i)                    \
        __asm__("vorla_lazy_resolve");                                                          \
    void* vorla_lazy_resolve_(std::uintptr_t i) {                                               \
        void* p = i < kLazyCount ? lazy_stub_lib().symbol(kLazyNames[i]) : nullptr;             \
        if (!p) throw std::runtime_error(lazy_stub_lib().error());                              \
        __atomic_store_n(&vorla_lazy_slots_[i], p, __ATOMIC_RELEASE);                           \
        return p;                                                                               \
    }                                                                                           \
    asm(VORLA_LAZY_SLOW_TEXT_);                                                                 \
    asm("    .text\n" LIST(VORLA_LAZY_STUB_TEXT_))
