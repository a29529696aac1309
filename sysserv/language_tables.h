// The day, month and lock-indicator names of the three languages, in code page 437.
#pragma once

#include <array>
#include <string_view>

namespace tsrdesk::sysserv {

struct LanguageNames {
    std::string_view days;        // 7 x 3, Sunday first
    std::string_view months;      // 12 x 3, January first
    std::string_view indicators;  // Num 3, Caps 3, Scroll 2, Insert 3
};

// English (0), French (1), German (2). The accented letters are CP437 bytes: 82h é, 93h ô,
// 84h ä, E1h ß.
inline constexpr std::array<LanguageNames, 3> kLanguageNames = {{
    {"SunMonTueWedThuFriSat", "JanFebMarAprMayJunJulAugSepOctNovDec", "NUMCAPSCINS"},
    {"DimLunMarMerJeuVenSam",
     "JanF\x82vMarAvrMaiJunJulA\x93uSepOctNovD\x82"
     "c",
     "NUMMAJSCINS"},
    {"So Mo Di Mi Do Fr Sa ", "JanFebM\x84rAprMaiJunJulAugSepOktNovDez", "NUMGR\xE1RLENF"},
}};

static_assert(kLanguageNames[1].months.size() == 36 && kLanguageNames[2].months.size() == 36);
static_assert(kLanguageNames[2].indicators.size() == 11);

}  // namespace tsrdesk::sysserv
