// Fuzz target: the desk's key decoder on any bytes a terminal might send, cut into chunks that
// arrive at any moments, with any options. A crash, a sanitizer report, a hang, a paste longer
// than its limit, or bytes that wait for ever after their deadline has passed is a finding.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz/check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "terminal/key_decoder.h"

namespace tsrdesk::fuzz {
namespace {

using namespace std::chrono_literals;

void expect_sound(const std::vector<terminal::TerminalInput>& inputs, std::size_t paste_limit) {
    for (const auto& input : inputs)
        if (const auto* paste = std::get_if<terminal::PasteInput>(&input))
            check(paste->cp437.size() <= paste_limit, "a paste is longer than its limit");
}

}  // namespace

void run_target(FuzzInput& in) {
    terminal::DecoderOptions options;
    options.erase_byte = in.one_in(2) ? std::uint8_t{0x08} : std::uint8_t{0x7F};
    options.escape_timeout = std::chrono::milliseconds{in.below(200)};
    options.paste_timeout = std::chrono::milliseconds{in.below(2000)};
    options.paste_limit = in.one_in(4) ? in.below(16) : 4096;
    terminal::KeyDecoder decoder(options);
    terminal::WallTime now{1s};
    while (!in.empty()) {
        const auto chunk = in.run(64);
        const std::string_view bytes(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        expect_sound(decoder.feed(bytes, now), options.paste_limit);
        now += std::chrono::milliseconds{in.below(300)};
        if (in.one_in(16)) decoder.reset();
        if (const auto deadline = decoder.deadline(); deadline && *deadline <= now)
            expect_sound(decoder.expire(now), options.paste_limit);
    }
    // Once their deadlines have passed, the bytes that waited are all taken.
    for (int i = 0; i < 8 && decoder.deadline(); ++i) {
        now = std::max(now, *decoder.deadline());
        expect_sound(decoder.expire(now), options.paste_limit);
    }
    check(!decoder.deadline(), "bytes still wait after eight deadlines have passed");
}

}  // namespace tsrdesk::fuzz
