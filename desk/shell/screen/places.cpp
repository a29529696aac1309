// The desk's fixed rows: the name and the status line on row 0, a hint on row 23 and the keys
// of the place on row 24.
#include "desk/shell/desk.h"
#include "desk/shell/calls/desk_segment.h"

namespace tsrdesk::shell {

namespace {

constexpr std::string_view kName = " tsrdesk";
constexpr std::uint8_t kStatusAttribute = 0x07;  // sysserv writes its cells in 07h

}  // namespace

void Desk::draw_title_row() {
    video_->clear({{0, 0}, {0, 79}}, kStatusAttribute);
    video_->write(layout::kTitleRow, 0, kName, palette_.title);
}

void Desk::show_hint(std::string_view hint) const {
    video_->fill(layout::kHintRow, 0, Video::kColumns, ' ', palette_.dim);
    video_->write(layout::kHintRow, 1, hint.substr(0, Video::kColumns - 2), palette_.dim);
}

// Each pair shows its key in the key colour; the front end's lock-key legend stands at the
// right. When the row is too short, pairs are left out from the end, but never the last one
// (the quit key).
void Desk::show_keys(const Place& place) const {
    const int row = layout::kKeysRow;
    video_->fill(row, 0, Video::kColumns, ' ', palette_.keys);
    const std::string_view legend = options_.lock_key_legend;
    const int room =
        Video::kColumns - 2 - (legend.empty() ? 0 : static_cast<int>(legend.size()) + 2);
    std::vector<std::string_view> pairs;
    for (std::string_view rest = place.keys; !rest.empty();) {
        const std::size_t end = rest.find("  ");
        pairs.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    }
    const auto width = [&pairs] {
        int w = 0;
        for (const auto& p : pairs)
            w += static_cast<int>(p.size()) + 2;
        return w - 2;
    };
    while (pairs.size() > 1 && width() > room)
        pairs.erase(pairs.end() - 2);
    int column = 1;
    for (const std::string_view pair : pairs) {
        const std::size_t blank = pair.find(' ');
        video_->write(row, column, pair.substr(0, blank), palette_.key_names);
        if (blank != std::string_view::npos)
            video_->write(row, column + static_cast<int>(blank), pair.substr(blank), palette_.keys);
        column += static_cast<int>(pair.size()) + 2;
    }
    if (!legend.empty())
        video_->write(row, std::max(column, Video::kColumns - 1 - static_cast<int>(legend.size())),
                      legend, palette_.keys);
}

Desk::InPlace::InPlace(Desk& desk, const Place& place) : desk_(&desk), previous_(desk.place_) {
    desk.place_ = &place;
    desk.show_keys(place);
    desk.show_hint("");
}

Desk::InPlace::~InPlace() {
    desk_->place_ = previous_;
    if (previous_) desk_->show_keys(*previous_);
}

}  // namespace tsrdesk::shell
