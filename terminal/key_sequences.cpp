// Tables of the escape sequences terminals send for keys.
#include "terminal/key_sequences.h"

#include <array>
#include <vector>

namespace tsrdesk::terminal {

namespace {

constexpr std::uint32_t kAbsent = 0xFFFFFFFF;
constexpr std::uint32_t kLargest = 0x10FFFF;  // larger numbers are clamped, never overflow

// Fields separated by ';', sub-fields by ':'; an empty number is absent.
class Params {
  public:
    explicit Params(std::string_view text) {
        fields_.emplace_back();
        fields_.back().push_back(kAbsent);
        for (const char c : text) {
            if (c == ';') {
                fields_.emplace_back();
                fields_.back().push_back(kAbsent);
            } else if (c == ':') {
                fields_.back().push_back(kAbsent);
            } else if (c >= '0' && c <= '9') {
                std::uint32_t& n = fields_.back().back();
                if (n == kAbsent) n = 0;
                n = std::min<std::uint32_t>(kLargest, n * 10 + static_cast<std::uint32_t>(c - '0'));
            }
        }
    }
    [[nodiscard]] std::uint32_t get(std::size_t field, std::size_t sub = 0,
                                    std::uint32_t fallback = kAbsent) const {
        if (field >= fields_.size() || sub >= fields_[field].size()) return fallback;
        const std::uint32_t n = fields_[field][sub];
        return n == kAbsent ? fallback : n;
    }

  private:
    std::vector<std::vector<std::uint32_t>> fields_;
};

// The modifier parameter: 1 + bits, shift 1, alt 2, ctrl 4, meta 32. Super and hyper (8, 16)
// and the lock states kitty adds (64, 128) do not change the PC key.
Modifiers modifiers(std::uint32_t value) {
    if (value == kAbsent || value == 0) return {};
    const std::uint32_t bits = value - 1;
    return Modifiers{(bits & 1) != 0, (bits & (2 | 32)) != 0, (bits & 4) != 0};
}

Modifiers with(Modifiers m, bool shift, bool ctrl) {
    m.shift = m.shift || shift;
    m.ctrl = m.ctrl || ctrl;
    return m;
}

// CSI n ~ (and rxvt's CSI n ^ $ @): the VT220 numbering.
std::optional<TermKey> numbered_key(std::uint32_t n, Modifiers mods) {
    switch (n) {
        case 1:
        case 7:
            return TermKey::of(NamedKey::Home, mods);
        case 2:
            return TermKey::of(NamedKey::Insert, mods);
        case 3:
            return TermKey::of(NamedKey::Delete, mods);
        case 4:
        case 8:
            return TermKey::of(NamedKey::End, mods);
        case 5:
            return TermKey::of(NamedKey::PageUp, mods);
        case 6:
            return TermKey::of(NamedKey::PageDown, mods);
        default:
            break;
    }
    if (n >= 11 && n <= 15) return TermKey::of(function_key(static_cast<int>(n - 10)), mods);
    if (n >= 17 && n <= 21) return TermKey::of(function_key(static_cast<int>(n - 11)), mods);
    if (n == 23 || n == 24) return TermKey::of(function_key(static_cast<int>(n - 12)), mods);
    // F13-F20 are Shift-F3 to Shift-F10 on rxvt and the Linux console (their Shift-F1 and
    // Shift-F2 are F11 and F12, which cannot be told apart).
    constexpr std::array<std::uint32_t, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t i = 0; i < kShifted.size(); ++i)
        if (n == kShifted[i])
            return TermKey::of(function_key(static_cast<int>(i) + 3), with(mods, true, false));
    return std::nullopt;
}

// The key a letter final names: CSI A, SS3 A, CSI 1;5A and the like.
std::optional<TermKey> lettered_key(char final, Modifiers mods) {
    switch (final) {
        case 'A':
            return TermKey::of(NamedKey::Up, mods);
        case 'B':
            return TermKey::of(NamedKey::Down, mods);
        case 'C':
            return TermKey::of(NamedKey::Right, mods);
        case 'D':
            return TermKey::of(NamedKey::Left, mods);
        case 'H':
            return TermKey::of(NamedKey::Home, mods);
        case 'F':
            return TermKey::of(NamedKey::End, mods);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return TermKey::of(function_key(final - 'P' + 1), mods);
        default:
            return std::nullopt;
    }
}

TermKey keypad(char32_t c) {
    return TermKey{TermKey::Kind::Keypad, NamedKey::Escape, c, {}, {}};
}

// The functional keys of kitty's private-use numbers.
std::optional<TermKey> kitty_functional(std::uint32_t code, Modifiers mods) {
    using platform::ShiftKey;
    const auto lock = [](ShiftKey k) {
        return TermKey{TermKey::Kind::Lock, NamedKey::Escape, 0, k, {}};
    };
    switch (code) {
        case 57358:
            return lock(ShiftKey::CapsLock);
        case 57359:
            return lock(ShiftKey::ScrollLock);
        case 57360:
            return lock(ShiftKey::NumLock);
        case 57361:
            return TermKey{TermKey::Kind::PrintScreen, NamedKey::Escape, 0, {}, {}};
        case 57414:
            return TermKey::of(NamedKey::Enter, mods);
        default:
            break;
    }
    if (code >= 57399 && code <= 57408) return keypad(static_cast<char32_t>('0' + code - 57399));
    constexpr std::string_view kKeypadSigns = "./*-+=,";  // 57409 .. 57415 .. 57416
    if (code >= 57409 && code <= 57416) {
        const std::size_t at = code < 57414 ? code - 57409 : code - 57410;
        return keypad(static_cast<unsigned char>(kKeypadSigns[at]));
    }
    constexpr std::array<NamedKey, 10> kKeypadMoves = {
        NamedKey::Left,     NamedKey::Right, NamedKey::Up,  NamedKey::Down,   NamedKey::PageUp,
        NamedKey::PageDown, NamedKey::Home,  NamedKey::End, NamedKey::Insert, NamedKey::Delete};
    if (code >= 57417 && code <= 57426) return TermKey::of(kKeypadMoves[code - 57417], mods);
    return std::nullopt;  // F13 and up, media, modifier and keypad Begin keys: no PC key
}

// The key of a Unicode number in CSI u and CSI 27;mod;code~.
std::optional<TermKey> coded_key(std::uint32_t code, std::uint32_t shifted, Modifiers mods) {
    switch (code) {
        case 9:
            return TermKey::of(NamedKey::Tab, mods);
        case 13:
            return TermKey::of(NamedKey::Enter, mods);
        case 27:
            return TermKey::of(NamedKey::Escape, mods);
        case 8:
        case 127:
            return TermKey::of(NamedKey::Backspace, mods);
        default:
            break;
    }
    if (code >= 57344 && code <= 63743) return kitty_functional(code, mods);
    if (code < 0x20 || code == kAbsent || code > kLargest || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    // The shifted key, when the terminal tells it, is the character Shift made.
    if (mods.shift && shifted != kAbsent && shifted >= 0x20 && shifted <= kLargest) {
        mods.shift = false;
        return TermKey::character(shifted, mods);
    }
    return TermKey::character(code, mods);
}

}  // namespace

SequenceMeaning interpret_csi(std::string_view params, std::string_view intermediates, char final) {
    // Replies to queries carry a private marker; sequences with intermediates are not keys.
    if (!intermediates.empty()) return {};
    if (!params.empty() && params.front() == '[') {
        // The Linux console's F1-F5: CSI [ A .. CSI [ E.
        if (params.size() == 1 && final >= 'A' && final <= 'E')
            return {TermKey::of(function_key(final - 'A' + 1)), false};
        return {};
    }
    if (!params.empty() && (params.front() < '0' || params.front() > ';')) return {};
    const Params p(params);
    const Modifiers mods = modifiers(p.get(1));
    switch (final) {
        case '~': {
            const std::uint32_t n = p.get(0);
            if (n == 200) return {std::nullopt, true};
            if (n == 27) return {coded_key(p.get(2), kAbsent, mods), false};
            return {numbered_key(n, mods), false};
        }
        case '^':
            return {numbered_key(p.get(0), with({}, false, true)), false};
        case '$':
            return {numbered_key(p.get(0), with({}, true, false)), false};
        case '@':
            return {numbered_key(p.get(0), with({}, true, true)), false};
        case 'u': {
            // Release events (event type 3) are not key strokes.
            if (p.get(1, 1) == 3) return {};
            return {coded_key(p.get(0), p.get(0, 1), mods), false};
        }
        case 'Z':
            return {TermKey::of(NamedKey::Tab, with(mods, true, false)), false};
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt: Shift with the arrows.
            return {lettered_key(static_cast<char>(final - 'a' + 'A'), with(mods, true, false)),
                    false};
        default:
            return {lettered_key(final, mods), false};
    }
}

SequenceMeaning interpret_ss3(std::string_view params, char final) {
    const Params p(params);
    const Modifiers mods = modifiers(p.get(0));
    if (final == 'M') return {TermKey::of(NamedKey::Enter, mods), false};
    if (final >= 'a' && final <= 'd')  // rxvt: Ctrl with the arrows
        return {lettered_key(static_cast<char>(final - 'a' + 'A'), with(mods, false, true)), false};
    // The keypad in application mode: SS3 j .. y are * + , - . / 0-9, SS3 X is =.
    if (final >= 'j' && final <= 'y') {
        constexpr std::string_view kKeypad = "*+,-./0123456789";
        return {keypad(static_cast<unsigned char>(kKeypad[static_cast<std::size_t>(final - 'j')])),
                false};
    }
    if (final == 'X') return {keypad('='), false};
    return {lettered_key(final, mods), false};
}

}  // namespace tsrdesk::terminal
