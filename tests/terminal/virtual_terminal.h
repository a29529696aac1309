// libvterm as a headless terminal for the tests: feed it output bytes, read back the cells,
// colours, cursor and modes a real terminal would end with.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "terminal/vga_colors.h"

namespace tsrdesk::terminal::testing {

class VirtualTerminal {
  public:
    VirtualTerminal(int rows, int columns) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &VirtualTerminal::on_prop;
        callbacks_.bell = &VirtualTerminal::on_bell;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~VirtualTerminal() { vterm_free(vt_); }
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    [[nodiscard]] VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        return c;
    }
    // One cell's character as UTF-8 (a blank for an empty cell).
    [[nodiscard]] std::string text(int row, int column) const {
        const VTermScreenCell c = cell(row, column);
        std::string out;
        platform::append_utf8(out, c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]));
        return out;
    }
    [[nodiscard]] std::string text(int row, int column, int count) const {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text(row, column + i);
        return out;
    }
    // A cell's colour as RGB (only meaningful for colours set as RGB).
    static Rgb rgb(const VTermColor& c) { return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue}; }

    [[nodiscard]] VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    bool cursor_visible = true;
    bool cursor_blink = true;
    int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool alt_screen = false;
    std::string title;
    int bells = 0;

  private:
    static int on_prop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VirtualTerminal*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                self->cursor_visible = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORBLINK:
                self->cursor_blink = value->boolean != 0;
                break;
            case VTERM_PROP_CURSORSHAPE:
                self->cursor_shape = value->number;
                break;
            case VTERM_PROP_ALTSCREEN:
                self->alt_screen = value->boolean != 0;
                break;
            case VTERM_PROP_TITLE:
                self->title = value->string ? value->string : "";
                break;
            default:
                break;
        }
        return 1;
    }
    static int on_bell(void* user) {
        ++static_cast<VirtualTerminal*>(user)->bells;
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
};

}  // namespace tsrdesk::terminal::testing
