// 8.3 names, FCB forms, wildcards and DOS paths.
#include "platform/dos/dos_name.h"

#include <algorithm>

#include "platform/memory.h"

namespace tsrdesk::platform {

namespace {

constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_{}~";
constexpr std::size_t kNameChars = 8;
constexpr int kMaxScan = 0x100;
constexpr std::size_t kExtensionChars = 3;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// One part of a name split at its dot, each side cut to 8 and 3 as DOS cuts them; no value
// when a character is not allowed or a second dot follows.
std::optional<std::string> normal_part(std::string_view part, bool wildcards_allowed,
                                       bool& wildcards) {
    const std::size_t dot = part.find('.');
    std::string_view name = part.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos || name.empty()) return std::nullopt;
    const auto check = [&](std::string_view text) {
        for (const char c : text) {
            if (c == '*' || c == '?') {
                if (!wildcards_allowed) return false;
                wildcards = true;
            } else if (!is_name_character(c)) {
                return false;
            }
        }
        return true;
    };
    if (!check(name) || !check(ext)) return std::nullopt;
    std::string out(name.substr(0, kNameChars));
    if (!ext.empty()) {
        out += '.';
        out += ext.substr(0, kExtensionChars);
    }
    std::transform(out.begin(), out.end(), out.begin(), dos_upper);
    return out;
}

// Fills `out` (blank-padded already) from `text` for `width` characters; `*` fills the rest
// of the field with `?`. False when text is too long.
bool fill_field(std::string_view text, char* out, std::size_t width, bool wildcards) {
    std::size_t i = 0;
    for (const char c : text) {
        if (wildcards && c == '*') {
            std::fill(out + i, out + width, '?');
            return true;
        }
        if (i == width) return false;
        out[i++] = dos_upper(c);
    }
    return true;
}

// Function 29h's separators and terminators.
bool is_fcb_separator(std::uint8_t c) {
    return c == ':' || c == '.' || c == ';' || c == ',' || c == '=' || c == '+' || c == ' ' ||
           c == '\t';
}
bool is_fcb_terminator(std::uint8_t c) {
    return is_fcb_separator(c) || c < 0x20 || c == '<' || c == '>' || c == '|' || c == '/' ||
           c == '"' || c == '[' || c == ']' || c == '\\';
}

}  // namespace

bool is_name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return kNamePunctuation.find(c) != std::string_view::npos;
}

char dos_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<FcbName> to_fcb_name(std::string_view name, bool wildcards) {
    FcbName out;
    out.fill(' ');
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), out.begin());
        return out;
    }
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (!fill_field(base, out.data(), kNameChars, wildcards) ||
        !fill_field(ext, out.data() + kNameChars, kExtensionChars, wildcards))
        return std::nullopt;
    return out;
}

std::string from_fcb_name(const FcbName& fcb) {
    std::string out;
    for (std::size_t i = 0; i < kNameChars && fcb[i] != ' '; ++i)
        out += fcb[i];
    if (fcb[kNameChars] != ' ') {
        out += '.';
        for (std::size_t i = kNameChars; i < fcb.size() && fcb[i] != ' '; ++i)
            out += fcb[i];
    }
    return out;
}

bool matches(const FcbName& pattern, const FcbName& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

std::optional<std::string> fits_8_3(std::string_view host_name) {
    if (host_name == "." || host_name == "..") return std::nullopt;
    bool wildcards = false;
    const auto part = normal_part(host_name, false, wildcards);
    if (!part) return std::nullopt;
    // Cutting or a trailing dot would change the name: then it does not fit as it stands.
    std::string upper(host_name);
    std::transform(upper.begin(), upper.end(), upper.begin(), dos_upper);
    if (*part != upper) return std::nullopt;
    return part;
}

ParsedDosName parse_dos_name(std::string_view text) {
    ParsedDosName out;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.size() >= 2 && text[1] == ':') {
        const char d = dos_upper(text[0]);
        if (d < 'A' || d > 'Z') return {DosError::InvalidDrive, {}};
        out.name.drive = d - 'A';
        text.remove_prefix(2);
    }
    if (text.empty()) {
        // "C:" alone names the current folder of the drive.
        if (out.name.drive) return out;
        return {DosError::FileNotFound, {}};
    }
    if (is_separator(text.front())) {
        out.name.absolute = true;
        text.remove_prefix(1);
    }
    if (!text.empty() && is_separator(text.back())) {
        out.name.trailing_separator = true;
        text.remove_suffix(1);
    }
    std::vector<std::string_view> raw;
    for (std::size_t start = 0; start <= text.size() && !text.empty();) {
        std::size_t end = start;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        raw.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool last = i + 1 == raw.size();
        const std::string_view part = raw[i];
        if (part.empty()) return {DosError::PathNotFound, {}};
        if (part == "." || part == "..") {
            out.name.parts.emplace_back(part);
            continue;
        }
        bool wildcards = false;
        const auto normal = normal_part(part, last && !out.name.trailing_separator, wildcards);
        if (!normal) return {last ? DosError::FileNotFound : DosError::PathNotFound, {}};
        out.name.wildcards = out.name.wildcards || wildcards;
        out.name.parts.push_back(*normal);
    }
    return out;
}

std::string to_text(const DosPath& path) {
    std::string out;
    for (const auto& p : path) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

std::optional<DosPath> resolve(const DosPath& current, const DosName& name) {
    DosPath out = name.absolute ? DosPath{} : current;
    for (const auto& part : name.parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (out.empty()) return std::nullopt;
            out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return out;
}

std::uint8_t parse_into_fcb(Memory& memory, FarPtr& source, FarPtr fcb, std::uint8_t flags,
                            std::uint32_t drives) {
    const auto peek = [&](int ahead = 0) { return memory.read8(source.plus(ahead)); };
    // A run of blanks or of name characters longer than a command line is no name: each scan
    // stops there, so that a segment holding no terminator cannot keep it going round.
    const auto skip_blanks = [&] {
        for (int i = 0; i < kMaxScan && (peek() == ' ' || peek() == '\t'); ++i)
            source = source.plus(1);
    };
    if (flags & 0x01) {
        skip_blanks();
        if (is_fcb_separator(peek()) && peek() != ' ' && peek() != '\t') source = source.plus(1);
        skip_blanks();
    }
    std::uint8_t result = 0x00;
    const std::uint8_t letter = static_cast<std::uint8_t>(dos_upper(static_cast<char>(peek())));
    if (peek(1) == ':' && letter >= 'A' && letter <= 'Z') {
        const int drive = letter - 'A' + 1;
        if ((drives & (1u << drive)) == 0) result = 0xFF;
        memory.write8(fcb, static_cast<std::uint8_t>(drive));
        source = source.plus(2);
    } else if ((flags & 0x02) == 0) {
        memory.write8(fcb, 0);
    }
    // One field: up to `width` characters until a terminator; `*` fills it with `?`.
    const auto field = [&](FarPtr out, int width, bool keep_if_absent) {
        bool given = false;
        int i = 0;
        std::uint8_t c = 0;
        for (int scanned = 0; scanned < kMaxScan && !is_fcb_terminator(c = peek()); ++scanned) {
            given = true;
            source = source.plus(1);
            if (c == '*') {
                for (; i < width; ++i)
                    memory.write8(out.plus(i), '?');
                result = result == 0xFF ? result : 0x01;
                continue;
            }
            if (c == '?' && result != 0xFF) result = 0x01;
            if (i < width) memory.write8(out.plus(i++), static_cast<std::uint8_t>(dos_upper(c)));
        }
        if (!given && keep_if_absent) return;
        for (; i < width; ++i)
            memory.write8(out.plus(i), ' ');
    };
    field(fcb.plus(1), 8, (flags & 0x04) != 0);
    if (peek() == '.') {
        source = source.plus(1);
        field(fcb.plus(9), 3, false);
    } else if ((flags & 0x08) == 0) {
        for (int i = 0; i < 3; ++i)
            memory.write8(fcb.plus(9 + i), ' ');
    }
    return result;
}

}  // namespace tsrdesk::platform
