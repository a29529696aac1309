// Framing of the terminal's byte stream: ESC prefixes, CSI and SS3 sequences, UTF-8 text,
// control characters and bracketed paste.
#include "terminal/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"
#include "terminal/key_sequences.h"
#include "terminal/paste_text.h"

namespace tsrdesk::terminal {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";
// A CSI longer than this is noise, not a key.
constexpr std::size_t kLongestSequence = 64;
// Raw pasted bytes kept at most; more are counted as cut.
constexpr std::size_t kPasteBufferBytes = 1 << 20;

bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes a UTF-8 sequence with this lead byte takes, 0 for a byte that cannot lead one.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::size_t count_chars(std::string_view bytes) {
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return !is_utf8_continuation(c); }));
}

Modifiers add_alt(Modifiers m) {
    m.alt = true;
    return m;
}

}  // namespace

// One unit of the stream. `incomplete`: more bytes may change its meaning.
struct KeyDecoder::Step {
    std::size_t consumed = 0;
    bool incomplete = false;
    std::optional<TermKey> key;
    bool paste_start = false;

    static Step wait() { return Step{0, true, std::nullopt, false}; }
    static Step skip(std::size_t n) { return Step{n, false, std::nullopt, false}; }
    static Step of(std::size_t n, TermKey k) { return Step{n, false, k, false}; }
};

std::vector<TerminalInput> KeyDecoder::feed(std::string_view bytes, WallTime now) {
    last_input_ = now;
    pending_.append(bytes);
    std::vector<TerminalInput> out;
    run(out, false);
    return out;
}

std::optional<WallTime> KeyDecoder::deadline() const {
    if (in_paste_) return last_input_ + options_.paste_timeout;
    if (!pending_.empty()) return last_input_ + options_.escape_timeout;
    return std::nullopt;
}

std::vector<TerminalInput> KeyDecoder::expire(WallTime now) {
    std::vector<TerminalInput> out;
    const auto due = deadline();
    if (due && now >= *due) run(out, true);
    return out;
}

void KeyDecoder::reset() {
    pending_.clear();
    paste_.clear();
    in_paste_ = false;
    paste_overflow_ = 0;
}

void KeyDecoder::run(std::vector<TerminalInput>& out, bool flush) {
    std::size_t pos = 0;
    while (pos < pending_.size() || (in_paste_ && flush)) {
        if (in_paste_) {
            if (!take_paste(out, pos, flush)) break;
            continue;
        }
        const Step s = step(pos, flush);
        if (s.incomplete) break;
        pos += s.consumed;
        if (s.paste_start) {
            in_paste_ = true;
            continue;
        }
        if (s.key)
            if (auto input = to_pc_input(*s.key)) out.push_back(std::move(*input));
    }
    pending_.erase(0, pos);
}

// Moves pasted bytes from the pending input into the paste; true when the paste has ended.
bool KeyDecoder::take_paste(std::vector<TerminalInput>& out, std::size_t& pos, bool flush) {
    const std::string_view rest = std::string_view(pending_).substr(pos);
    const std::size_t end = rest.find(kPasteEnd);
    // Without the end marker, keep back what could be its beginning.
    std::size_t take = end;
    if (end == std::string_view::npos) {
        take = rest.size();
        if (!flush)
            for (std::size_t k = std::min(rest.size(), kPasteEnd.size() - 1); k > 0; --k)
                if (rest.substr(rest.size() - k) == kPasteEnd.substr(0, k)) {
                    take = rest.size() - k;
                    break;
                }
    }
    const std::string_view bytes = rest.substr(0, take);
    const std::size_t room = kPasteBufferBytes - std::min(kPasteBufferBytes, paste_.size());
    paste_.append(bytes.substr(0, room));
    if (bytes.size() > room) paste_overflow_ += count_chars(bytes.substr(room));
    pos += take;
    if (end == std::string_view::npos && !flush) return false;
    if (end != std::string_view::npos) pos += kPasteEnd.size();
    emit_paste(out);
    return true;
}

void KeyDecoder::emit_paste(std::vector<TerminalInput>& out) {
    PasteText text = paste_to_cp437(paste_);
    PasteInput paste{std::move(text.cp437), text.dropped_chars, paste_overflow_};
    if (paste.cp437.size() > options_.paste_limit) {
        paste.cut_chars += paste.cp437.size() - options_.paste_limit;
        paste.cp437.resize(options_.paste_limit);
    }
    in_paste_ = false;
    paste_.clear();
    paste_overflow_ = 0;
    if (!paste.cp437.empty() || paste.dropped_chars > 0 || paste.cut_chars > 0)
        out.push_back(std::move(paste));
}

KeyDecoder::Step KeyDecoder::step(std::size_t pos, bool flush) const {
    if (pending_[pos] != '\x1b') return plain(pos, false, flush);
    if (pos + 1 >= pending_.size())
        return flush ? Step::of(1, TermKey::of(NamedKey::Escape)) : Step::wait();
    const char next = pending_[pos + 1];
    if (next == '[' || next == 'O') {
        Step s = escape_sequence(pos);
        if (!s.incomplete || !flush) return s;
        // An ESC [ or ESC O that nothing followed is Alt with that key; a sequence cut off
        // after its parameters is noise.
        if (pos + 2 == pending_.size())
            return Step::of(2, TermKey::character(static_cast<unsigned char>(next), add_alt({})));
        return Step::skip(pending_.size() - pos);
    }
    if (next == '\x1b') {
        // ESC ESC [ A is Alt with a key sequence (rxvt); otherwise the first ESC is the Esc
        // key, pressed twice perhaps.
        if (pos + 2 >= pending_.size() && !flush) return Step::wait();
        if (pos + 2 < pending_.size() && (pending_[pos + 2] == '[' || pending_[pos + 2] == 'O')) {
            Step inner = escape_sequence(pos + 1);
            if (inner.incomplete) return flush ? Step::of(1, TermKey::of(NamedKey::Escape)) : inner;
            inner.consumed += 1;
            if (inner.key) inner.key->mods = add_alt(inner.key->mods);
            return inner;
        }
        return Step::of(1, TermKey::of(NamedKey::Escape));
    }
    Step inner = plain(pos + 1, true, flush);
    if (inner.incomplete) return flush ? Step::skip(pending_.size() - pos) : inner;
    inner.consumed += 1;
    if (inner.key) inner.key->mods = add_alt(inner.key->mods);
    return inner;
}

// A CSI or SS3 sequence starting with the ESC at `pos`.
KeyDecoder::Step KeyDecoder::escape_sequence(std::size_t pos) const {
    const bool csi = pending_[pos + 1] == '[';
    const std::size_t start = pos + 2;
    std::size_t i = start;
    // The Linux console's F1-F5 are CSI [ A .. E: the "[" belongs to the parameters.
    if (csi && i < pending_.size() && pending_[i] == '[') ++i;
    // SS3 takes only a modifier digit before its final; ESC O and anything else is Alt-O.
    if (!csi && i < pending_.size()) {
        const char c = pending_[i];
        if (!(c >= '0' && c <= '9') && !(c >= 0x40 && c <= 0x7E))
            return Step::of(2, TermKey::character('O', add_alt({})));
    }
    while (i < pending_.size()) {
        const auto b = static_cast<unsigned char>(pending_[i]);
        if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
            ++i;
            continue;
        }
        // An overlong sequence is noise, dropped through its final byte.
        if (i - start > kLongestSequence) return Step::skip(i - pos + (b >= 0x40 && b <= 0x7E));
        if (b >= 0x40 && b <= 0x7E) {
            const std::string_view body = std::string_view(pending_).substr(start, i - start);
            const std::size_t split = body.find_first_of(" !\"#$%&'()*+,-./");
            const std::string_view params = body.substr(0, split);
            const std::string_view intermediates =
                split == std::string_view::npos ? std::string_view{} : body.substr(split);
            const SequenceMeaning m =
                csi ? interpret_csi(params, intermediates, static_cast<char>(b))
                    : interpret_ss3(params, static_cast<char>(b));
            return Step{i + 1 - pos, false, m.key, m.paste_start};
        }
        // A control character or high byte inside a sequence: the sequence was broken off.
        return Step::skip(i - pos);
    }
    // Parameters without end: wait for the final byte, but not for ever.
    if (i - start > kLongestSequence) return Step::skip(i - pos);
    return Step::wait();
}

// A byte that is no ESC sequence: a control character or a UTF-8 character. After an ESC,
// control characters are read as Ctrl-letters (Alt-Ctrl-H is the PC's Ctrl-H).
KeyDecoder::Step KeyDecoder::plain(std::size_t pos, bool after_escape, bool flush) const {
    const auto b = static_cast<unsigned char>(pending_[pos]);
    const Modifiers ctrl{false, false, true};
    const std::uint8_t erase = options_.erase_byte;
    if (b == erase) return Step::of(1, TermKey::of(NamedKey::Backspace));
    if (b == 0x7F || b == 0x08) {
        // The other of the two backspace bytes: what terminals send for Ctrl-Backspace.
        if (after_escape && b == 0x08) return Step::of(1, TermKey::character('h', ctrl));
        return Step::of(1, TermKey::of(NamedKey::Backspace, ctrl));
    }
    if (b < 0x20) {
        if (after_escape && b >= 0x01 && b <= 0x1A)
            return Step::of(1, TermKey::character(static_cast<char32_t>('a' + b - 1), ctrl));
        switch (b) {
            case 0x00:
                return Step::of(1, TermKey::character('@', ctrl));
            case '\t':
                return Step::of(1, TermKey::of(NamedKey::Tab));
            case '\r':
                return Step::of(1, TermKey::of(NamedKey::Enter));
            case '\n':  // Ctrl-J stands in for Ctrl-Enter, whose character is 0Ah on the PC
                return Step::of(1, TermKey::of(NamedKey::Enter, ctrl));
            case 0x1B:
                return Step::of(1, TermKey::of(NamedKey::Escape));
            case 0x1C:
                return Step::of(1, TermKey::character('\\', ctrl));
            case 0x1D:
                return Step::of(1, TermKey::character(']', ctrl));
            case 0x1E:
                return Step::of(1, TermKey::character('^', ctrl));
            case 0x1F:
                return Step::of(1, TermKey::character('_', ctrl));
            default:
                return Step::of(1, TermKey::character(static_cast<char32_t>('a' + b - 1), ctrl));
        }
    }
    const std::size_t length = utf8_length(b);
    if (length == 0) return Step::skip(1);
    if (pos + length > pending_.size()) {
        // Wait for the rest of a character, unless what is there already cannot be one.
        for (std::size_t i = pos + 1; i < pending_.size(); ++i)
            if (!is_utf8_continuation(pending_[i])) return Step::skip(1);
        return flush ? Step::skip(pending_.size() - pos) : Step::wait();
    }
    const auto decoded = platform::decode_utf8(std::string_view(pending_).substr(pos, length));
    if (!decoded) return Step::skip(1);
    return Step::of(length, TermKey::character(decoded->code_point));
}

}  // namespace tsrdesk::terminal
