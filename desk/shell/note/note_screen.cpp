// The note's screen: the editor in its frame, its keys under it, and the saving.
#include "desk/shell/note/note_screen.h"

#include <algorithm>
#include <array>

#include "desk/shell/desk.h"
#include "desk/shell/dialogs/dialogs.h"
#include "desk/shell/dialogs/field_editor.h"
#include "desk/shell/key_codes.h"
#include "desk/shell/note/note_file.h"
#include "desk/shell/scoped.h"
#include "desk/shell/screen/palette.h"
#include "desk/shell/screen/pc_text.h"
#include "desk/shell/screen/places.h"
#include "desk/shell/screen/screen_layout.h"
#include "desk/shell/screen/video.h"
#include "desk/shell/shell_options.h"
#include "desk/shell/timer/timer_work.h"

namespace tsrdesk::shell {

namespace {

constexpr ScreenPos kFrame{3, 1};
constexpr std::uint8_t kFrameWidth = 78;
constexpr int kKeysRow = 7;
constexpr int kKeysColumn = 2;

// The editor's keys in two columns, each line inside the screen's 80 columns.
constexpr std::array<std::string_view, 5> kEditorKeys{
    "Enter, Esc  save and go back          Ins  insert or overwrite",
    "Home, End  the start, the end         Ctrl-Left, Ctrl-Right  a word",
    "Del, Backspace  a character           Ctrl-W, Ctrl-Backspace  delete a word",
    "Ctrl-E, Ctrl-End  delete to the end   Ctrl-B, Ctrl-Home  delete to the start",
    "Ctrl-L  delete all                    ^ then a letter  a control character",
};
static_assert(std::ranges::all_of(kEditorKeys, [](std::string_view line) {
    return kKeysColumn + line.size() <= 78;
}));
constexpr std::array<std::string_view, 5> kNoteHelp{
    "The note is one line; the window scrolls as you type.",
    "It is saved as you type, and when you leave with Enter",
    "or Esc. The keys of the editor stand under it.",
    "",
    "F10 quits the desk; the note is saved first.",
};
constexpr Place kNotePlace{"Enter Save  Esc Save  Ins Insert  F1 Help  F10 Quit", "The note",
                           kNoteHelp};

// The note as the editor has it and as its file has it.
class NoteKeeper {
  public:
    NoteKeeper(Desk& desk, std::string saved) : desk_(desk), saved_(std::move(saved)) {}

    // Saves `text` unless the file holds it already; a failure is kept for the person.
    void save(const std::string& text) {
        if (text == saved_ || !desk_.options().may_write_files) return;
        if (const auto why = save_note(desk_.options().note_file, text)) {
            failure_ = *why;
            return;
        }
        saved_ = text;
        failure_.reset();
    }
    // From the timer: while the editor waits for a key its buffer is whole, so it is saved.
    void save_if_waiting() {
        if (waiting_ && buffer_) save(desk_.caller().memory().read_string(*buffer_, kNoteMaxChars));
    }
    // After the editor has gone (the desk ends from inside it) its buffer still holds the text.
    void save_buffer() {
        if (buffer_) save(desk_.caller().memory().read_string(*buffer_, kNoteMaxChars));
    }
    std::uint16_t next_key() {
        const ScopedFlag waiting(waiting_);
        return desk_.fields().read_key();
    }
    void set_buffer(FarPtr buffer) { buffer_ = buffer; }
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

  private:
    Desk& desk_;
    std::string saved_;
    std::optional<FarPtr> buffer_;
    bool waiting_ = false;
    std::optional<std::string> failure_;
};

}  // namespace

void run_note(Desk& desk) {
    const InPlace here(desk.places(), kNotePlace);
    const NoteLoad loaded = load_note(desk.options().note_file, kNoteMaxChars);
    if (!loaded.text) {
        desk.dialogs().refuse({"The note cannot be opened:", pc_text(loaded.error),
                               "Mend or move the file; the desk leaves it as it is."});
        return;
    }
    // A note that could not be saved last time comes back as it was typed.
    std::string text = desk.unsaved_note().value_or(*loaded.text);
    const Video& video = desk.video();
    video.clear(layout::kWorkArea, desk.palette().desk);
    for (std::size_t i = 0; i < kEditorKeys.size(); ++i)
        video.write(kKeysRow + static_cast<int>(i), kKeysColumn, kEditorKeys[i],
                    desk.palette().dim);
    video.write(kKeysRow + static_cast<int>(kEditorKeys.size()) + 1, kKeysColumn,
                pc_text("Kept in " + desk.options().note_file.string()), desk.palette().dim);
    video.paint(kFrame.row + 1, kFrame.column + 3, kFrameWidth - 4, desk.palette().field);

    NoteKeeper keeper(desk, *loaded.text);
    const FieldEditor::KeySource keys(desk.fields(), [&keeper] { return keeper.next_key(); });
    const EverySecond autosave(desk.timers(), [&keeper] { keeper.save_if_waiting(); });
    FieldEditor::Field field;
    field.at = kFrame;
    field.width = kFrameWidth;
    field.max_length = kNoteMaxChars;
    field.title = "Note";
    field.prompt = "> ";
    field.end_keys = {keys::kEditorEnter, keys::kEditorEsc};
    field.on_buffer = [&keeper](FarPtr buffer) { keeper.set_buffer(buffer); };
    try {
        desk.fields().edit(field, text);
    } catch (...) {
        // The desk ends from inside the editor (F10, or a hangup that ends the terminal's
        // session): what was typed since the last save is in the buffer, and goes to the file.
        keeper.save_buffer();
        throw;
    }
    keeper.save(text);
    desk.unsaved_note().reset();
    if (keeper.failure()) {
        desk.unsaved_note() = text;
        desk.dialogs().refuse({"The note could not be saved:", pc_text(*keeper.failure()),
                               "It stays in the desk: open the note again to retry."});
    }
}

}  // namespace tsrdesk::shell
