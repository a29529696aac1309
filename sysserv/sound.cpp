// Functions 15h, 16h and 17h: click, beep and alarm on the speaker, each a counted busy wait
// scaled by the machine's model byte.
#include "platform/bios.h"
#include "platform/memory_map.h"
#include "platform/tone_ports.h"
#include "sysserv/layout.h"
#include "sysserv/services.h"

namespace tsrdesk::sysserv {

namespace {

using platform::FarPtr;
using platform::Flag;

constexpr std::uint8_t kAtModel = 0xFC;
constexpr std::uint16_t kBeepDivisor = 0x0533;
constexpr std::uint16_t kAlarmDivisor = 0x0140;
constexpr std::uint16_t kToneCount = 0xFFFF;
constexpr std::uint16_t kShortPausePolls = 0x0500;
constexpr std::uint16_t kLongPausePolls = 0x3000;
constexpr int kAlarmPairs = 20;

std::uint8_t model_byte(Machine& m) {
    return m.memory().read8(
        FarPtr{platform::memory_map::kBiosSegment, platform::bios::kModelByteOffset});
}

// Counts are used as they are on an AT-class machine and take 2/5 elsewhere.
std::uint16_t scaled(std::uint16_t count, std::uint8_t model) {
    return model == kAtModel ? count : static_cast<std::uint16_t>(count / 5 * 2);
}

bool sound_off(Machine& m, const Registers& r, std::uint8_t own_bit) {
    return (m.segment(r.cs).get(layout::deviceFlags) & (layout::kAllSoundsOff | own_bit)) != 0;
}

// One tone: timer channel 2 programmed, the speaker gated on for a busy wait of `passes`
// (the count is decremented before it is tested, so a count of 0 means 65536), and port 61h
// given back the value it had.
void play_tone(Machine& m, std::uint16_t divisor, std::uint32_t passes) {
    const std::uint8_t before = platform::speaker_on(m, divisor);
    m.busy_wait(passes);
    platform::speaker_off(m, before);
}

std::uint32_t passes_for(std::uint16_t count) {
    return count == 0 ? 0x10000u : count;
}

// Polls the keyboard `polls` times; a key found is read out of the buffer and ends the wait.
bool key_during(Machine& m, const Registers& r, std::uint16_t polls) {
    for (std::uint32_t i = 0; i < polls; ++i) {
        Registers test = r;
        test.ax = 0x0100;
        m.interrupt(0x16, test);
        if (!test.flag(Flag::Zero)) {
            Registers read = r;
            read.ax = 0x0000;
            m.interrupt(0x16, read);
            return true;
        }
    }
    return false;
}

// The click is a single pass of the speaker: a tick a listener hears as a click. Played as the
// original tables give it (count 1 scaled with a model byte of 00h) it would run 65536 passes,
// longer than a beep on every machine but an AT.
void click(Machine& m, const Registers& r) {
    if (sound_off(m, r, layout::kClickOff)) return;
    play_tone(m, kBeepDivisor, 1);
}

void beep(Machine& m, const Registers& r) {
    if (sound_off(m, r, layout::kBeepOff)) return;
    play_tone(m, kBeepDivisor, passes_for(scaled(kToneCount, model_byte(m))));
}

// Twenty pairs of tones, a short pause after the first of each pair and a long one after the
// second; a key in either pause ends the alarm and is taken out of the buffer.
void alarm(Machine& m, const Registers& r) {
    if (sound_off(m, r, layout::kAlarmOff)) return;
    const std::uint8_t model = model_byte(m);
    const std::uint32_t tone = passes_for(scaled(kToneCount, model));
    for (int pair = 0; pair < kAlarmPairs; ++pair) {
        play_tone(m, kAlarmDivisor, tone);
        if (key_during(m, r, scaled(kShortPausePolls, model))) return;
        play_tone(m, kAlarmDivisor, tone);
        if (key_during(m, r, scaled(kLongPausePolls, model))) return;
    }
}

}  // namespace

// 15h: AL = 00h click, 01h beep, 02h alarm; other values nothing. Returns when the sound has
// ended.
void play_sound(Machine& m, Registers& r) {
    switch (r.al()) {
        case 0x00:
            click(m, r);
            break;
        case 0x01:
            beep(m, r);
            break;
        case 0x02:
            alarm(m, r);
            break;
        default:
            break;
    }
}

// 16h and 17h: the beep; every register unchanged.
void play_beep(Machine& m, Registers& r) {
    beep(m, r);
}

}  // namespace tsrdesk::sysserv
