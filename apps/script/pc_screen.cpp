// What a script reads of a machine: time, screen, cursor, sound, pictures.
#include <cstdio>

#include "apps/script/script_machine.h"
#include "picture/screen_png.h"
#include "picture/text_renderer.h"
#include "platform/bda.h"
#include "platform/wav_writer.h"

namespace tsrdesk::script::detail {

namespace {

int m_now(lua_State* L) {
    lua_pushnumber(L, seconds_of(machine_of(L).now()));
    return 1;
}

int m_time(lua_State* L) {
    Machine& m = machine_of(L);
    const CalendarTime t = m.rtc().time();
    char text[96];
    std::snprintf(text, sizeof text, "ticks %u, clock %04d-%02d-%02d %02d:%02d:%02d",
                  static_cast<unsigned>(m.segment(bda::kSegment).get(bda::kTickCount)), t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    lua_pushstring(L, text);
    return 1;
}

int m_screen(lua_State* L) {
    const Screen s = machine_of(L).screen();
    lua_createtable(L, s.rows(), 0);
    for (int r = 0; r < s.rows(); ++r) {
        const std::string row = s.row_text(r);
        lua_pushlstring(L, row.data(), row.size());
        lua_seti(L, -2, r + 1);
    }
    return 1;
}

// Page 0 of the current mode's text memory.
FarPtr text_cell(Machine& m, lua_State* L, int row_index) {
    const lua_Integer row = check_range(L, row_index, 0, 255, "row"),
                      col = check_range(L, row_index + 1, 0, 255, "column");
    const SegmentView bda = m.segment(bda::kSegment);
    const VideoModeInfo info = video_mode_info(bda.get(bda::kVideoMode));
    return FarPtr{info.monochrome ? std::uint16_t{0xB000} : std::uint16_t{0xB800},
                  static_cast<std::uint16_t>((row * bda.get(bda::kColumns) + col) * 2)};
}

int m_text(lua_State* L) {
    Machine& m = machine_of(L);
    const FarPtr at = text_cell(m, L, 2);
    const lua_Integer n = opt_range(L, 4, 0, 0x8000, 1, "text's cell count");
    std::string bytes;
    for (lua_Integer i = 0; i < n; ++i)
        bytes.push_back(static_cast<char>(m.memory().read8(at.plus(static_cast<int>(2 * i)))));
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int m_attr(lua_State* L) {
    Machine& m = machine_of(L);
    lua_pushinteger(L, m.memory().read8(text_cell(m, L, 2).plus(1)));
    return 1;
}

int m_cursor(lua_State* L) {
    Machine& m = machine_of(L);
    const SegmentView bda = m.segment(bda::kSegment);
    const std::uint16_t pos = bda.get(bda::cursor_position(0));
    const std::uint16_t shape = bda.get(bda::kCursorShape);
    const int row = pos >> 8, col = pos & 0xFF;
    const bool visible =
        (shape & 0x2000) == 0 && row <= bda.get(bda::kRowsMinusOne) && col < bda.get(bda::kColumns);
    lua_pushinteger(L, row);
    lua_pushinteger(L, col);
    lua_pushinteger(L, shape >> 8);
    lua_pushinteger(L, shape & 0xFF);
    lua_pushboolean(L, visible);
    return 5;
}

int m_tones(lua_State* L) {
    const auto tones = machine_of(L).speaker().tones();
    lua_createtable(L, static_cast<int>(tones.size()), 0);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        lua_createtable(L, 0, 3);
        lua_pushinteger(L, tones[i].divisor);
        lua_setfield(L, -2, "divisor");
        lua_pushnumber(L, seconds_of(tones[i].start));
        lua_setfield(L, -2, "start");
        lua_pushnumber(L, seconds_of(tones[i].length));
        lua_setfield(L, -2, "length");
        lua_seti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int m_wav(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string path(check_name(L, 2, "the path"));
    WavFormat format;
    format.sample_rate_hz = static_cast<int>(
        opt_range(L, 3, 1000, 192000, format.sample_rate_hz, "the sample rate (Hz)"));
    format.bits_per_sample =
        static_cast<int>(opt_range(L, 4, 8, 16, format.bits_per_sample, "bits per sample"));
    const auto tones = m.speaker().tones();
    const PitClocks from = tones.empty() ? PitClocks{0} : tones.front().start;
    write_wav(path, tones, from, m.now(), format);
    return 0;
}

// m:png(path [, scale [, font]]): the displayed text screen as a PNG file.
int m_png(lua_State* L) {
    Machine& m = machine_of(L);
    const std::string path(check_name(L, 2, "the path"));
    picture::PictureOptions options;
    const lua_Integer scale = opt_integer(L, 3, options.scale);
    if (scale < picture::kMinScale || scale > picture::kMaxScale)
        throw ArgumentError(3, "the scale is 1 to 4");
    options.scale = static_cast<int>(scale);
    options.font_path = std::string(opt_name(L, 4, options.font_path, "the font's path"));
    picture::write_screen_png(m.screen(), path, options);
    return 0;
}

}  // namespace

const luaL_Reg kScreenMethods[] = {
    {"now", lua_entry<m_now>},       {"time", lua_entry<m_time>},
    {"screen", lua_entry<m_screen>}, {"text", lua_entry<m_text>},
    {"attr", lua_entry<m_attr>},     {"cursor", lua_entry<m_cursor>},
    {"tones", lua_entry<m_tones>},   {"wav", lua_entry<m_wav>},
    {"png", lua_entry<m_png>},       {nullptr, nullptr},
};

}  // namespace tsrdesk::script::detail
