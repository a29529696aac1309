// pc.machine{...}: the options of a new machine (`mode` is read where the machine is made).
#include <string>
#include <string_view>

#include "apps/script/script_machine.h"
#include "platform/text_format.h"

namespace tsrdesk::script::detail {

namespace {

// Reads "A<sep>B<sep>C" of decimal numbers, 1 to 4 digits each, and nothing else, so that no
// value can overflow and no trailing text is silently dropped.
bool read_three_numbers(std::string_view text, char separator, int& a, int& b, int& c) {
    int* const out[3] = {&a, &b, &c};
    std::size_t p = 0;
    const auto digit = [&] { return p < text.size() && text[p] >= '0' && text[p] <= '9'; };
    for (int field = 0; field < 3; ++field) {
        if (field > 0 && (p >= text.size() || text[p++] != separator)) return false;
        int value = 0, digits = 0;
        for (; digit(); ++p, ++digits) {
            if (digits == 4) return false;
            value = value * 10 + (text[p] - '0');
        }
        if (digits == 0) return false;
        *out[field] = value;
    }
    return p == text.size();
}

}  // namespace

MachineProfile profile_from_options(lua_State* L, int index) {
    MachineProfile p = MachineProfile::at();
    if (lua_isnoneornil(L, index)) return p;
    check_type(L, index, LUA_TTABLE);
    constexpr const char* kKeys[] = {"profile", "model",   "date",   "time", "mode",
                                     "serial",  "printer", "typing", "bare", "cpu"};
    if (const auto why = unknown_key(L, index, kKeys)) throw ArgumentError(index, *why);
    if (get_field(L, index, "profile") != LUA_TNIL) {
        const std::string name(check_name(L, -1, "the profile"));
        if (name == "xt")
            p = MachineProfile::xt();
        else if (name != "at")
            throw_error(L, "profile must be \"at\" or \"xt\", not \"%s\"", name.c_str());
    }
    lua_pop(L, 1);
    if (get_field(L, index, "model") != LUA_TNIL) p.model_byte = check_u8(L, -1, "model");
    lua_pop(L, 1);
    if (get_field(L, index, "cpu") != LUA_TNIL) {
        const std::string name(check_string(L, -1));
        if (name == "286")
            p.cpu = cpu::Model::I80286;
        else if (name == "8086")
            p.cpu = cpu::Model::I8086;
        else if (name == "8088")
            p.cpu = cpu::Model::I8088;
        else
            throw_error(L, "cpu must be \"286\", \"8086\" or \"8088\", not \"%s\"", name.c_str());
    }
    lua_pop(L, 1);
    if (get_field(L, index, "date") != LUA_TNIL) {
        const std::string text = platform::with_nuls_shown(check_string(L, -1));
        if (!read_three_numbers(check_string(L, -1), '-', p.clock_start.year, p.clock_start.month,
                                p.clock_start.day))
            throw_error(L, "date must read YYYY-MM-DD, not \"%s\"", text.c_str());
    }
    lua_pop(L, 1);
    if (get_field(L, index, "time") != LUA_TNIL) {
        const std::string text = platform::with_nuls_shown(check_string(L, -1));
        if (!read_three_numbers(check_string(L, -1), ':', p.clock_start.hour, p.clock_start.minute,
                                p.clock_start.second))
            throw_error(L, "time must read HH:MM:SS, not \"%s\"", text.c_str());
    }
    lua_pop(L, 1);
    if (!p.clock_start.valid()) throw_error(L, "date and time do not make a valid moment");
    if (get_field(L, index, "serial") != LUA_TNIL) {
        check_type(L, -1, LUA_TTABLE);
        p.serial_ports.clear();
        const auto n = length_of(L, -1);
        if (n > 4) throw_error(L, "serial lists at most 4 ports");
        for (lua_Integer i = 1; i <= n; ++i) {
            get_index(L, -1, i);
            p.serial_ports.push_back(
                SerialPortConfig{check_u16(L, -1, "serial port base"), 0x000C, 0x03});
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (get_field(L, index, "printer") != LUA_TNIL) {
        check_type(L, -1, LUA_TTABLE);
        p.printer_ports.clear();
        const auto n = length_of(L, -1);
        if (n > 3) throw_error(L, "printer lists at most 3 ports");
        for (lua_Integer i = 1; i <= n; ++i) {
            get_index(L, -1, i);
            p.printer_ports.push_back(check_u16(L, -1, "printer port base"));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    if (get_field(L, index, "typing") != LUA_TNIL) p.typing_interval = check_seconds(L, -1);
    lua_pop(L, 1);
    return p;
}

}  // namespace tsrdesk::script::detail
