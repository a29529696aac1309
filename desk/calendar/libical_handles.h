// Owners of libical's objects, so that every path out of a function frees them.
#pragma once

#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace tsrdesk::calendar {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParserFree {
    void operator()(icalparser* p) const { icalparser_free(p); }
};
using ParserPtr = std::unique_ptr<icalparser, ParserFree>;

// A string that libical may give as a null pointer.
inline std::string_view text_of(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

// Takes a string that a libical "_r" function allocated for its caller.
inline std::string take_libical_string(char* s) {
    if (s == nullptr) return {};
    std::string copy(s);
    icalmemory_free_buffer(s);
    return copy;
}

}  // namespace tsrdesk::calendar
