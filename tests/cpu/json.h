// A small JSON reader for the processor test cases: numbers, strings, arrays and objects.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tsrdesk::cpu::testing {

struct JsonMember;

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;          // arrays
    std::vector<JsonMember> members;  // objects, in file order

    [[nodiscard]] const Json* find(std::string_view key) const;
    [[nodiscard]] const Json& at(std::string_view key) const;
    [[nodiscard]] std::int64_t integer() const { return static_cast<std::int64_t>(number); }
};

// A member of an object. A struct, not a std::pair<std::string, Json>: clang (which `make lint`
// compiles with) cannot instantiate that pair with libstdc++ inside Json's own definition.
struct JsonMember {
    std::string key;
    Json value;
};

inline const Json* Json::find(std::string_view key) const {
    for (const JsonMember& m : members)
        if (m.key == key) return &m.value;
    return nullptr;
}
inline const Json& Json::at(std::string_view key) const {
    const Json* v = find(key);
    if (!v) throw std::runtime_error("JSON: no member " + std::string(key));
    return *v;
}

Json parse_json(std::string_view text);

}  // namespace tsrdesk::cpu::testing
