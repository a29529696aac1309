// The desk's fixed rows: the name and the status line on row 0, a hint on row 23 and the keys
// of the place on row 24.
#include "desk/shell/desk.h"
#include "desk/shell/layout.h"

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
// right. Pairs that would run into the legend are left out whole.
void Desk::show_keys(const Place& place) const {
    const int row = layout::kKeysRow;
    video_->fill(row, 0, Video::kColumns, ' ', palette_.keys);
    const std::string_view legend = options_.lock_key_legend;
    const int legend_column =
        legend.empty() ? Video::kColumns
                       : std::max(0, Video::kColumns - 1 - static_cast<int>(legend.size()));
    int column = 1;
    std::string_view rest = place.keys;
    while (!rest.empty()) {
        const std::size_t end = rest.find("  ");
        const std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        if (column + static_cast<int>(pair.size()) >= legend_column - 1) break;
        const std::size_t blank = pair.find(' ');
        const std::string_view key = pair.substr(0, blank);
        video_->write(row, column, key, palette_.key_names);
        if (blank != std::string_view::npos)
            video_->write(row, column + static_cast<int>(blank), pair.substr(blank), palette_.keys);
        column += static_cast<int>(pair.size()) + 2;
    }
    if (!legend.empty())
        video_->write(row, legend_column, legend.substr(0, Video::kColumns - 1), palette_.keys);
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
