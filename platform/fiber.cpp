// Fibers on the C library's user contexts, with a guard page under each stack and the stack
// switches announced to AddressSanitizer when the build has it.
#include "platform/fiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, clang through __has_feature; the
// sanitizer's header exists only in such builds, so this stays a preprocessor test.
#if defined(__SANITIZE_ADDRESS__)
#define TSRDESK_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TSRDESK_FIBER_ASAN 1
#endif
#endif
#if defined(TSRDESK_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace tsrdesk::platform {

namespace {

// AddressSanitizer keeps its own picture of which stack is in use; without these calls it takes
// an exception unwinding on a fiber stack for a wild jump and reports false errors.
#if defined(TSRDESK_FIBER_ASAN)
void start_switch(void** fake_stack_save, const void* bottom, std::size_t size) {
    __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
}
void finish_switch(void* fake_stack_save, const void** bottom_old, std::size_t* size_old) {
    __sanitizer_finish_switch_fiber(fake_stack_save, bottom_old, size_old);
}
// Memory that held a stack may come back from the system as anything else.
void forget_stack(void* stack, std::size_t size) {
    __asan_unpoison_memory_region(stack, size);
}
#else
void start_switch(void**, const void*, std::size_t) {}
void finish_switch(void*, const void**, std::size_t*) {}
void forget_stack(void*, std::size_t) {}
#endif

std::size_t page_size() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace

struct Fiber::Context {
    std::function<void()> body;
    ucontext_t caller{};
    ucontext_t self{};
    void* mapping = nullptr;  // guard page, then the stack
    std::size_t mapping_bytes = 0;
    void* stack = nullptr;
    std::size_t stack_bytes = 0;
    bool finished = false;
    bool running = false;
    std::exception_ptr error;
    // What the sanitizer needs to switch back: the caller's stack and each side's fake stack.
    const void* caller_stack = nullptr;
    std::size_t caller_stack_bytes = 0;
    void* caller_fake_stack = nullptr;
    void* own_fake_stack = nullptr;

    // makecontext passes int arguments only, so the context's address comes in two halves.
    static void entry(unsigned int high, unsigned int low) {
        const auto address = (static_cast<std::uintptr_t>(high) << 32) | low;
        auto* c = reinterpret_cast<Context*>(address);
        finish_switch(nullptr, &c->caller_stack, &c->caller_stack_bytes);
        try {
            c->body();
        } catch (...) {
            c->error = std::current_exception();
        }
        c->finished = true;
        c->running = false;
        // This stack is never entered again: the sanitizer may drop its fake stack.
        start_switch(nullptr, c->caller_stack, c->caller_stack_bytes);
        setcontext(&c->caller);
    }
};

Fiber::Fiber(std::function<void()> body, std::size_t stack_bytes)
    : context_(std::make_unique<Context>()) {
    static_assert(sizeof(std::uintptr_t) <= 2 * sizeof(unsigned int));
    Context& c = *context_;
    c.body = std::move(body);
    const std::size_t page = page_size();
    c.stack_bytes = (stack_bytes + page - 1) / page * page;
    c.mapping_bytes = c.stack_bytes + page;
    c.mapping = mmap(nullptr, c.mapping_bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (c.mapping == MAP_FAILED) throw std::bad_alloc();
    // An overflow hits the guard page and stops the process at once instead of corrupting the
    // memory below.
    mprotect(c.mapping, page, PROT_NONE);
    c.stack = static_cast<char*>(c.mapping) + page;
    if (getcontext(&c.self) != 0) {
        munmap(c.mapping, c.mapping_bytes);
        throw std::runtime_error("fiber: getcontext failed");
    }
    c.self.uc_stack.ss_sp = c.stack;
    c.self.uc_stack.ss_size = c.stack_bytes;
    c.self.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&c);
    makecontext(&c.self, reinterpret_cast<void (*)()>(&Context::entry), 2,
                static_cast<unsigned int>(address >> 32), static_cast<unsigned int>(address));
    // Only makecontext reads the stack fields. Left set, they make the sanitizer wipe its
    // record of the fiber's live frames at every switch into it.
    c.self.uc_stack = stack_t{};
}

Fiber::~Fiber() {
    forget_stack(context_->stack, context_->stack_bytes);
    munmap(context_->mapping, context_->mapping_bytes);
}

void Fiber::resume() {
    Context& c = *context_;
    if (c.finished || c.running) return;
    c.running = true;
    start_switch(&c.caller_fake_stack, c.stack, c.stack_bytes);
    swapcontext(&c.caller, &c.self);
    finish_switch(c.caller_fake_stack, nullptr, nullptr);
    if (c.error) std::rethrow_exception(std::exchange(c.error, nullptr));
}

void Fiber::suspend() {
    Context& c = *context_;
    if (!c.running) throw std::logic_error("fiber: suspend() called from outside its body");
    c.running = false;
    start_switch(&c.own_fake_stack, c.caller_stack, c.caller_stack_bytes);
    swapcontext(&c.self, &c.caller);
    finish_switch(c.own_fake_stack, &c.caller_stack, &c.caller_stack_bytes);
}

bool Fiber::finished() const {
    return context_->finished;
}

}  // namespace tsrdesk::platform
