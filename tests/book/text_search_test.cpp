// What a search of the book finds: parts of texts, capitals and small letters alike, accented
// letters as their plain ones, and the forms the book keeps for typographic characters.
#include <gtest/gtest.h>

#include "desk/book/book.h"
#include "desk/book/text_search.h"

namespace tsrdesk::book {
namespace {

struct Case {
    const char* query;
    const char* text;
    bool found;
};

TEST(TextSearch, FindsPartsOfTextsWhateverTheirCaseAndAccents) {
    for (const Case& c : {
             Case{"team", "Team meeting", true},
             {"MEETING", "Team meeting", true},
             {"  am me ", "Team meeting", true},  // blanks around dropped, inner ones kept
             {"team  meeting", "Team meeting", false},
             {"cafe", "Café with Zoë", true},
             {"ZOË", "Café with Zoë", true},
             {"çà", "Ça alors", true},
             {"σ", "Σigma", true},
             {"Ann’s", "Ann's party", true},  // the book keeps ’ as '
             {"…", "Wait...", true},
             {"meeting", "Team meetin", false},
             {"", "Team meeting", false},
             {"   ", "Team meeting", false},
         }) {
        SCOPED_TRACE(std::string(c.query) + " in " + c.text);
        const TextQuery query(c.query);
        EXPECT_EQ(query.found_in(Appointment{{}, {}, Repeat::Once, c.text}), c.found);
    }
}

TEST(TextSearch, ListsTheAppointmentsThatHoldItInBookOrder) {
    using namespace std::chrono;
    const Book book({
        Appointment{year{2026} / 12 / 24, {9, 30}, Repeat::Weekly, "Team meeting"},
        Appointment{year{2026} / 12 / 24, {14, 0}, Repeat::Once, "Dentist"},
        Appointment{year{2026} / 12 / 1, {8, 0}, Repeat::Monthly, "Call the TEAM lead"},
    });
    EXPECT_EQ(appointments_holding(book, TextQuery("team")), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(appointments_holding(book, TextQuery(" ")).empty());
    EXPECT_EQ(TextQuery("  tea ").text(), "tea");
}

}  // namespace
}  // namespace tsrdesk::book
