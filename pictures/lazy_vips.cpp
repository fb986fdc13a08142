// libvips is loaded on the first call into it, not when the process starts: it brings some fifty
// libraries of its own, which took half of every start of tavlen and tavlen-cmd, most of which
// never touch a picture. Each libvips function the code calls (internal/lazy_vips_symbols.inc) is
// defined here as a trampoline that jumps to the real function; the first call through any of
// them loads the library and looks them all up, keeping the call's arguments as they were, so
// the variadic ones (the options lists) pass through unchanged. x86-64 System V only: elsewhere
// (or with -DTAVLEN_LAZY_VIPS=OFF) the build links libvips directly and leaves this file out.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#if !defined(__x86_64__) || !defined(__linux__)
#error "the libvips trampolines are written for x86-64 Linux: configure with -DTAVLEN_LAZY_VIPS=OFF"
#endif

// Where each trampoline jumps: empty until the library is loaded.
#define TAVLEN_LAZY_VIPS(name) extern "C" __attribute__((visibility("hidden"))) void* tavlen_vips_slot_##name;
#include "pictures/internal/lazy_vips_symbols.inc"
#undef TAVLEN_LAZY_VIPS

namespace {

struct Slot {
  const char* name;
  void** target;
};

#define TAVLEN_LAZY_VIPS(name) {#name, &tavlen_vips_slot_##name},
const Slot kSlots[] = {
#include "pictures/internal/lazy_vips_symbols.inc"
};
#undef TAVLEN_LAZY_VIPS

[[noreturn]] void cannot_load(const char* what) {
  std::fprintf(stderr, "Tavlen could not load the picture library %s: %s\n", TAVLEN_VIPS_SONAME, what);
  std::fflush(stderr);
  _exit(127);
}

}  // namespace

// Loads the library and fills every slot, once; called by the trampolines with the caller's
// arguments saved around it.
extern "C" __attribute__((visibility("hidden"), used)) void tavlen_vips_resolve() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen(TAVLEN_VIPS_SONAME, RTLD_NOW | RTLD_GLOBAL);
    if (!library) cannot_load(dlerror());
    for (const Slot& slot : kSlots) {
      void* function = dlsym(library, slot.name);
      if (!function) cannot_load(slot.name);
      __atomic_store_n(slot.target, function, __ATOMIC_RELEASE);
    }
  });
}

// The shared path of a first call: the argument registers (with %rax, the count of vector
// registers a variadic call uses) and %xmm0-7 kept across the loading. Entered by a call from a
// trampoline, so %rsp is 16-aligned here and again, after 7 pushes and 136 bytes, at the call.
asm(R"(
  .pushsection .text
  .p2align 4
  .type tavlen_vips_resolve_keeping_arguments, @function
tavlen_vips_resolve_keeping_arguments:
  pushq %rdi
  pushq %rsi
  pushq %rdx
  pushq %rcx
  pushq %r8
  pushq %r9
  pushq %rax
  subq $136, %rsp
  movdqu %xmm0, 0(%rsp)
  movdqu %xmm1, 16(%rsp)
  movdqu %xmm2, 32(%rsp)
  movdqu %xmm3, 48(%rsp)
  movdqu %xmm4, 64(%rsp)
  movdqu %xmm5, 80(%rsp)
  movdqu %xmm6, 96(%rsp)
  movdqu %xmm7, 112(%rsp)
  call tavlen_vips_resolve
  movdqu 0(%rsp), %xmm0
  movdqu 16(%rsp), %xmm1
  movdqu 32(%rsp), %xmm2
  movdqu 48(%rsp), %xmm3
  movdqu 64(%rsp), %xmm4
  movdqu 80(%rsp), %xmm5
  movdqu 96(%rsp), %xmm6
  movdqu 112(%rsp), %xmm7
  addq $136, %rsp
  popq %rax
  popq %r9
  popq %r8
  popq %rcx
  popq %rdx
  popq %rsi
  popq %rdi
  ret
  .size tavlen_vips_resolve_keeping_arguments, .-tavlen_vips_resolve_keeping_arguments
  .popsection
)");

// One trampoline and its slot per function; hidden, so that the executable never offers them in
// place of the library's own functions to the library itself.
#define TAVLEN_LAZY_VIPS(name)                                  \
  asm("  .pushsection .text\n"                                  \
      "  .p2align 4\n"                                          \
      "  .globl " #name "\n"                                    \
      "  .hidden " #name "\n"                                   \
      "  .type " #name ", @function\n" #name ":\n"              \
      "  movq tavlen_vips_slot_" #name "(%rip), %r11\n"         \
      "  testq %r11, %r11\n"                                    \
      "  jz 1f\n"                                               \
      "  jmpq *%r11\n"                                          \
      "1:\n"                                                    \
      "  call tavlen_vips_resolve_keeping_arguments\n"          \
      "  jmpq *tavlen_vips_slot_" #name "(%rip)\n"              \
      "  .size " #name ", .-" #name "\n"                        \
      "  .popsection\n"                                         \
      "  .pushsection .bss\n"                                   \
      "  .p2align 3\n"                                          \
      "  .globl tavlen_vips_slot_" #name "\n"                   \
      "  .hidden tavlen_vips_slot_" #name "\n"                  \
      "  .type tavlen_vips_slot_" #name ", @object\n"           \
      "  .size tavlen_vips_slot_" #name ", 8\n"                 \
      "tavlen_vips_slot_" #name ":\n"                           \
      "  .zero 8\n"                                             \
      "  .popsection\n");
#include "pictures/internal/lazy_vips_symbols.inc"
#undef TAVLEN_LAZY_VIPS
