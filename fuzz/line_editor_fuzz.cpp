// Fuzz target: the line editor (INT 60h AH=01h) on field blocks from the input, texts that
// may end on the last byte of their segment or run past it, and a key source and deletion
// hook that answer. Besides crashes and hangs, a finding is: a result that is no end key, a
// text longer than its field allows, or a byte changed outside the text.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/service_rig.h"
#include "uiserv/field_block.h"
#include "uiserv/line_editor.h"

namespace tsrdesk::fuzz {
namespace {

namespace fb = uiserv::field_block;
using platform::SegmentView;

constexpr int kMaxEdits = 6;

struct Field {
    FarPtr block;
    FarPtr text;
    std::uint16_t initial_length = 0;
    std::uint16_t max_length = 0;
    std::vector<std::uint16_t> end_keys;  // as written, 0000h included; empty: none written
};

std::uint16_t text_length(const platform::Memory& memory, FarPtr text) {
    std::uint16_t n = 0;
    while (n < 0xFFFF - text.offset && memory.read8(text.plus(n)) != 0)
        ++n;
    return n;
}

// Writes a field block, its text, frame texts and end keys into the rig's segments.
Field write_field(ServiceRig& rig, FuzzInput& in) {
    platform::Memory& memory = rig.machine().memory();
    Field f;
    f.block = FarPtr{rig.data(), static_cast<std::uint16_t>(in.below(0x100))};
    f.text = FarPtr{in.one_in(2) ? rig.second() : rig.data(), rig.offset()};
    if (f.text.segment == rig.data() && f.text.offset < 0x400)
        f.text.offset = static_cast<std::uint16_t>(0x400 + f.text.offset);
    // The text: printable letters, control characters and, often but not always, a NUL.
    const std::size_t length = in.below(in.one_in(8) ? 200 : 40);
    FarPtr at = f.text;
    for (std::size_t i = 0; i < length && at.offset >= f.text.offset; ++i, at = at.plus(1))
        memory.write8(at, in.one_in(8) ? in.byte() : static_cast<std::uint8_t>('a' + in.below(26)));
    if (!in.one_in(8) && at.offset >= f.text.offset) memory.write8(at, 0);
    f.initial_length = text_length(memory, f.text);

    const SegmentView block = rig.machine().record(f.block);
    block.set(fb::textOffset, f.text.offset);
    block.set(fb::textSegment, f.text.segment);
    block.set(fb::cursorIndex, in.one_in(4) ? in.word() : static_cast<std::uint16_t>(in.below(60)));
    static constexpr std::uint16_t kMaxLengths[] = {0, 1, 5, 20, 40, 80, 255, 0x7FFF, 0xFFFF};
    f.max_length = in.one_in(4) ? in.word() : in.pick(kMaxLengths);
    block.set(fb::maxLength, f.max_length);
    block.set(fb::column, static_cast<std::uint8_t>(in.one_in(8) ? in.byte() : in.below(70)));
    block.set(fb::row, static_cast<std::uint8_t>(in.one_in(8) ? in.byte() : in.below(24)));
    block.set(fb::options, in.byte());
    block.set(fb::initialKey, in.one_in(2) ? std::uint16_t{0} : rig.editor_key());
    block.set(fb::width, static_cast<std::uint8_t>(in.one_in(8) ? in.byte() : in.below(50)));
    static constexpr std::uint8_t kStyles[] = {0xFF, 0xFF, 0x00, 0x01, 0x02, 0x03};
    block.set(fb::frameStyle, in.pick(kStyles));
    block.set(fb::customFrameSegment, rig.data());
    block.set(fb::customFrameOffset, static_cast<std::uint16_t>(0x300 + in.below(0x100)));
    // Title and prompt.
    const std::uint16_t texts = static_cast<std::uint16_t>(0x200 + in.below(0x80));
    block.set(fb::frameTextsSegment, rig.data());
    block.set(fb::frameTextsOffset, texts);
    FarPtr t{rig.data(), texts};
    for (int s = 0; s < 2; ++s) {
        for (const std::uint8_t b : in.run(12)) {
            memory.write8(t, b == 0 ? 'x' : b);
            t = t.plus(1);
        }
        memory.write8(t, 0);
        t = t.plus(1);
    }
    // End keys: usually Enter and Esc and a few from the input; sometimes an empty list
    // (every key ends), sometimes the pointer goes anywhere.
    const std::uint16_t keys = static_cast<std::uint16_t>(0x280 + in.below(0x40));
    if (in.one_in(8)) {
        block.set(fb::endKeysSegment, in.word());
        block.set(fb::endKeysOffset, in.word());
    } else {
        block.set(fb::endKeysSegment, rig.data());
        block.set(fb::endKeysOffset, keys);
        if (!in.one_in(6)) f.end_keys = {0x000D, 0x001B};
        for (std::size_t i = in.below(4); i > 0; --i)
            f.end_keys.push_back(rig.editor_key());
        std::erase(f.end_keys, std::uint16_t{0});
        f.end_keys.push_back(0x0000);
        for (std::size_t i = 0; i < f.end_keys.size(); ++i)
            memory.write16(FarPtr{rig.data(), static_cast<std::uint16_t>(keys + 2 * i)},
                           f.end_keys[i]);
    }
    // Now and then a key source that is not there. Never another routine that happens to be
    // there: one that leaves AX alone would give the editor keys for ever, as a caller's
    // endless key routine would.
    FarPtr source = rig.key_source();
    if (in.one_in(16)) {
        const FarPtr elsewhere{in.word(), in.word()};
        if (!rig.machine().has_routine(elsewhere)) source = elsewhere;
    }
    block.set(fb::keySourceSegment, source.segment);
    block.set(fb::keySourceOffset, source.offset);
    block.set(fb::deleteHookSegment, rig.delete_hook().segment);
    block.set(fb::deleteHookOffset, rig.delete_hook().offset);
    // Once the input has run out, the key source gives an end key that ends the editing: not
    // the run keys, which the editor takes before it looks at the list, nor the empty-field
    // code, which only it returns.
    std::optional<std::uint16_t> last;
    for (const std::uint16_t k : f.end_keys)
        if (k != 0 && k != uiserv::KeyRunStart && k != uiserv::KeyRunEnd &&
            k != uiserv::KeyFieldEmpty && !last)
            last = k;
    rig.set_last_key(last);
    return f;
}

// The text's segment with the span the text may take blanked out: from its start to the
// larger of its first length and its maximum, and its NUL.
std::vector<std::uint8_t> outside_text(ServiceRig& rig, const Field& f) {
    std::vector<std::uint8_t> bytes =
        rig.machine().memory().read_bytes(FarPtr{f.text.segment, 0}, 0x10000);
    const std::uint32_t last = std::min<std::uint32_t>(
        0xFFFF, f.text.offset + std::max<std::uint32_t>(f.initial_length, f.max_length) + 1u);
    std::fill(bytes.begin() + f.text.offset, bytes.begin() + last + 1, std::uint8_t{0});
    return bytes;
}

void edit(ServiceRig& rig, FuzzInput& in) {
    const Field f = write_field(rig, in);
    if (in.one_in(2)) rig.machine().memory().write8(FarPtr{0, 0x0417}, in.one_in(2) ? 0x80 : 0x00);
    const bool watch = in.one_in(2);
    const std::vector<std::uint8_t> before =
        watch ? outside_text(rig, f) : std::vector<std::uint8_t>{};
    const int side_actions = rig.side_actions();
    Registers r = rig.registers();
    r.ax = 0x0100;
    r.ds = f.block.segment;
    r.si = f.block.offset;
    const auto result = rig.call(0x60, r);
    if (!result || rig.side_actions() != side_actions || !rig.judges_memory()) return;
    const platform::Memory& memory = rig.machine().memory();
    if (!f.end_keys.empty() && f.end_keys.front() != 0 && result->ax != 0xFFFF) {
        const bool listed =
            std::find(f.end_keys.begin(), f.end_keys.end(), result->ax) != f.end_keys.end();
        check(listed, "the line editor returned AX=" + std::to_string(result->ax) +
                          ", which is no end key of its field");
    }
    const std::uint16_t room = static_cast<std::uint16_t>(0xFFFF - f.text.offset);
    const std::uint16_t allowed =
        std::max<std::uint16_t>(f.initial_length, std::min<std::uint16_t>(f.max_length, room));
    check(text_length(memory, f.text) <= allowed,
          "the edited text is longer than its field allows");
    if (watch)
        check(outside_text(rig, f) == before, "the line editor changed memory outside its text");
}

}  // namespace

void run_target(FuzzInput& in) {
    ServiceRig rig(in);
    for (int i = 0; i < kMaxEdits && !in.empty(); ++i) {
        if (in.one_in(3)) rig.queue_keys();
        edit(rig, in);
    }
}

}  // namespace tsrdesk::fuzz
