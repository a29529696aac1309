// The hint row and the keys row.
#include "desk/shell/screen/places.h"

#include <algorithm>
#include <vector>

#include "desk/shell/screen/screen_layout.h"

namespace tsrdesk::shell {

void Places::show_hint(std::string_view hint) {
    hint_ = hint;
    write_hint(hint_);
}

void Places::write_hint(std::string_view text) const {
    video_->fill(layout::kHintRow, 0, Video::kColumns, ' ', palette_->dim);
    video_->write(layout::kHintRow, 1, text.substr(0, Video::kColumns - 2), palette_->dim);
}

// Each pair shows its key in the key colour; the front end's lock-key legend stands at the
// right.
void Places::show_keys(const Place& place) const {
    const int row = layout::kKeysRow;
    video_->fill(row, 0, Video::kColumns, ' ', palette_->keys);
    const std::string_view legend = legend_;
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
        video_->write(row, column, pair.substr(0, blank), palette_->key_names);
        if (blank != std::string_view::npos)
            video_->write(row, column + static_cast<int>(blank), pair.substr(blank),
                          palette_->keys);
        column += static_cast<int>(pair.size()) + 2;
    }
    if (!legend.empty())
        video_->write(row, std::max(column, Video::kColumns - 1 - static_cast<int>(legend.size())),
                      legend, palette_->keys);
}

InPlace::InPlace(Places& places, const Place& place)
    : places_(&places), previous_(places.current_) {
    places.current_ = &place;
    places.show_keys(place);
    places.show_hint("");
}

InPlace::~InPlace() {
    places_->current_ = previous_;
    places_->show_current_keys();
}

}  // namespace tsrdesk::shell
