// Native routines registered at linear addresses of the simulated memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/registers.h"

namespace tsrdesk::platform {

class Machine;

// A routine gets the machine and the register file of the code that reached it, and leaves
// its results in that register file. A plain function or a lambda without captures is kept as
// a function pointer, so calling it costs one indirect call; anything else callable is kept
// in a std::function.
class Routine {
  public:
    using Function = void (*)(Machine&, Registers&);

    Routine() = default;
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Routine> &&
             std::is_invocable_v<F&, Machine&, Registers&>) Routine(F&& f) {
        if constexpr (std::is_convertible_v<F, Function>)
            function_ = f;
        else
            callable_ = std::forward<F>(f);
    }

    // A routine that returns at once, changing nothing (a bare IRET or RET): calling it only
    // pushes and pops the return frame, so the machine takes a short way.
    static Routine nothing() {
        Routine r;
        r.does_nothing_ = true;
        return r;
    }
    [[nodiscard]] bool does_nothing() const { return does_nothing_; }
    // The plain function, or null for anything else callable and for nothing().
    [[nodiscard]] Function function() const { return function_; }

    void operator()(Machine& machine, Registers& regs) const {
        if (function_)
            function_(machine, regs);
        else if (callable_)
            callable_(machine, regs);
    }
    explicit operator bool() const {
        return function_ != nullptr || callable_ != nullptr || does_nothing_;
    }

  private:
    Function function_ = nullptr;
    std::function<void(Machine&, Registers&)> callable_;
    bool does_nothing_ = false;
};

// How a native routine returns when machine code reached it: the instruction it ends with,
// so that the code sees a real return (IRET pops IP, CS and FLAGS; RETF n pops IP and CS and
// releases n bytes of arguments; RET n pops IP). A call from C++ returns as its own form.
struct ReturnForm {
    enum class Kind : std::uint8_t { Iret, Retf, Ret };
    Kind kind = Kind::Iret;
    std::uint16_t release = 0;  // bytes of arguments RETF n or RET n releases

    static constexpr ReturnForm iret() { return {Kind::Iret, 0}; }
    static constexpr ReturnForm retf(std::uint16_t n = 0) { return {Kind::Retf, n}; }
    static constexpr ReturnForm ret(std::uint16_t n = 0) { return {Kind::Ret, n}; }
    friend constexpr bool operator==(ReturnForm, ReturnForm) = default;
};

class RoutineTable {
  public:
    // One registered routine. It stays valid while it runs, even if it is removed or replaced
    // meanwhile: a removed entry waits among the retired ones until its owner, who knows which
    // routines are running, frees it.
    class Entry {
      public:
        Entry(Routine routine, ReturnForm returns)
            : routine_(std::move(routine)), returns_(returns) {}
        void call(Machine& machine, Registers& regs) const { routine_(machine, regs); }
        [[nodiscard]] bool does_nothing() const { return routine_.does_nothing(); }
        [[nodiscard]] Routine::Function function() const { return routine_.function(); }
        [[nodiscard]] ReturnForm returns() const { return returns_; }

      private:
        Routine routine_;
        ReturnForm returns_;
    };

    RoutineTable() { forget_all(); }
    ~RoutineTable();
    RoutineTable(const RoutineTable&) = delete;
    RoutineTable& operator=(const RoutineTable&) = delete;

    void add(LinearAddress at, Routine routine, ReturnForm returns);
    void remove(LinearAddress at);
    // Removes every routine in [from, to), as when the memory holding them is freed; the
    // linear addresses they had.
    std::vector<std::uint32_t> remove_range(LinearAddress from, LinearAddress to);

    // The routine at `at`, or null. A removed routine is freed only by free_retired().
    [[nodiscard]] Entry* find(LinearAddress at) {
        CacheLine& line = cache_[cache_index(at.value)];
        if (line.address == at.value) return line.entry;
        return find_uncached(at, line);
    }
    // The routine that interrupt vector `n` reaches when it holds `far_address` (segment in the
    // high word, offset in the low word), or null. Each vector remembers what its value last
    // led to, so a vector that has not changed costs one comparison.
    [[nodiscard]] Entry* find_vector(std::uint8_t n, std::uint32_t far_address) {
        VectorLine& line = vectors_[n];
        if (line.far_address == far_address && line.entry) return line.entry;
        return find_vector_uncached(line, far_address);
    }
    [[nodiscard]] bool contains(LinearAddress at) const { return routines_.count(at.value) != 0; }

    // Frees the removed routines for which `running(entry)` is false.
    template <typename Running>
    void free_retired(Running&& running) {
        std::erase_if(retired_, [&](const std::unique_ptr<Entry>& e) { return !running(e.get()); });
    }

  private:
    // The last lookups, one line per hash of the address: most calls go to a few dozen
    // addresses (the vectors in use), so nearly every lookup is answered here.
    struct CacheLine {
        std::uint32_t address;
        Entry* entry;
    };
    static constexpr std::size_t kCacheLines = 256;
    static constexpr std::uint32_t kNoAddress = 0xFFFFFFFF;  // no linear address is this
    static std::size_t cache_index(std::uint32_t address) {
        return (address * 2654435761u) >> 24;  // Fibonacci hashing onto 256 lines
    }

    struct VectorLine {
        std::uint32_t far_address;
        Entry* entry;
    };

    Entry* find_uncached(LinearAddress at, CacheLine& line);
    Entry* find_vector_uncached(VectorLine& line, std::uint32_t far_address);
    void forget(std::uint32_t address);
    void forget_all();
    std::unordered_map<std::uint32_t, std::unique_ptr<Entry>> routines_;
    std::vector<std::unique_ptr<Entry>> retired_;  // removed, perhaps still running
    std::array<CacheLine, kCacheLines> cache_;
    std::array<VectorLine, 256> vectors_;
};

}  // namespace tsrdesk::platform
