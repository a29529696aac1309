// The fuzzer's bytes read as the choices of one run: numbers, picks from a list, byte runs.
// Past the end every read gives 0, so a run driven by them always comes to an end. Two reads
// never go into one expression whose operands the compiler may work out in either order: the
// gcc replay must make the same choices as the clang fuzzing build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tsrdesk::fuzz {

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    [[nodiscard]] bool empty() const { return next_ >= bytes_.size(); }
    [[nodiscard]] std::size_t left() const { return empty() ? 0 : bytes_.size() - next_; }
    // The bytes not read yet, for a target that takes them as they are (a text).
    [[nodiscard]] std::span<const std::uint8_t> unread() const {
        return empty() ? std::span<const std::uint8_t>{} : bytes_.subspan(next_);
    }

    std::uint8_t byte() { return empty() ? 0 : bytes_[next_++]; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t dword() {
        const std::uint16_t low = word();
        return low | (static_cast<std::uint32_t>(word()) << 16);
    }
    // A number from 0 to n - 1; n must not be 0.
    std::size_t below(std::size_t n) { return n <= 256 ? byte() % n : word() % n; }
    // True about once in `n` reads; false once the input has ended, so that the rare choice
    // is never the one a run keeps making at its end.
    bool one_in(std::size_t n) { return !empty() && below(n) == 0; }

    // A word that is often one of the values where wrapping happens.
    std::uint16_t edgy_word() {
        static constexpr std::uint16_t kEdges[] = {0x0000, 0x0001, 0xFFFF, 0xFFFE, 0xFFF0, 0x8000};
        return one_in(3) ? pick(kEdges) : word();
    }

    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

    // Up to `max` bytes as they come (fewer at the end of the input).
    std::vector<std::uint8_t> run(std::size_t max) {
        const std::size_t n = below(max + 1);
        std::vector<std::uint8_t> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n && !empty(); ++i)
            out.push_back(byte());
        return out;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

}  // namespace tsrdesk::fuzz
