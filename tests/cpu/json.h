// A small JSON reader for the processor test cases: numbers, strings, arrays and objects.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsrdesk::cpu::testing {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;                            // arrays
    std::vector<std::pair<std::string, Json>> members;  // objects, in file order

    [[nodiscard]] const Json* find(std::string_view key) const {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
    [[nodiscard]] const Json& at(std::string_view key) const {
        const Json* v = find(key);
        if (!v) throw std::runtime_error("JSON: no member " + std::string(key));
        return *v;
    }
    [[nodiscard]] std::int64_t integer() const { return static_cast<std::int64_t>(number); }
};

Json parse_json(std::string_view text);

}  // namespace tsrdesk::cpu::testing
