// Fields edited with uiserv's line editor. The editor takes its keys from a routine of the
// desk's (the field editor's key source, which a screen may replace for as long as a field is
// edited, to follow what is typed) and calls an empty deletion hook.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/shell/calls/caller.h"

namespace tsrdesk::shell {

class DataStack;

class FieldEditor {
  public:
    // Puts the key source and the deletion hook at their entries in the desk's image.
    FieldEditor(const Caller& caller, DataStack& data);
    FieldEditor(const FieldEditor&) = delete;
    FieldEditor& operator=(const FieldEditor&) = delete;

    struct Field {
        ScreenPos at;
        std::uint8_t width = 10;
        std::uint16_t max_length = 10;
        // With a frame (double while editing, single after) and a prompt inside it.
        std::optional<std::string> title;
        std::string prompt;
        std::vector<std::uint16_t> end_keys;  // editor codes
        bool cursor_at_end = true;
        bool replace_on_first_key = false;
        // Told where the text lives while it is edited (valid until edit returns).
        std::function<void(FarPtr)> on_buffer;
    };
    // Edits `text` in place: the FieldBlock, the text buffer and the end keys built on the
    // desk's data stack. The editor code of the key that ended it.
    std::uint16_t edit(const Field& field, std::string& text);

    // The next key for the editor, in its codes, read through the BIOS.
    [[nodiscard]] std::uint16_t read_key() const;

    // While it lives the editor's keys come from `source` (which reads them itself).
    class KeySource {
      public:
        KeySource(FieldEditor& editor, std::function<std::uint16_t()> source);
        ~KeySource();
        KeySource(const KeySource&) = delete;
        KeySource& operator=(const KeySource&) = delete;

      private:
        FieldEditor* editor_;
        std::function<std::uint16_t()> previous_;
    };

  private:
    const Caller* caller_;
    DataStack* data_;
    std::function<std::uint16_t()> key_source_;
};

}  // namespace tsrdesk::shell
