// The FieldBlock of a field, and the routines the line editor calls.
#include "desk/shell/dialogs/field_editor.h"

#include <algorithm>
#include <utility>

#include "common/field_block.h"
#include "desk/shell/calls/bios_calls.h"
#include "desk/shell/calls/data_stack.h"
#include "desk/shell/calls/desk_segment.h"
#include "desk/shell/calls/uiserv_calls.h"
#include "desk/shell/key_codes.h"

namespace tsrdesk::shell {

FieldEditor::FieldEditor(const Caller& caller, DataStack& data) : caller_(&caller), data_(&data) {
    Machine& m = caller.machine();
    m.add_routine(caller.at(layout::kKeySourceEntry), [this](Machine&, Registers& r) {
        r.ax = key_source_ ? key_source_() : read_key();
    });
    m.add_routine(caller.at(layout::kDeleteHookEntry), [](Machine&, Registers&) {});
}

std::uint16_t FieldEditor::read_key() const {
    return keys::editor_code(shell::read_key(*caller_));
}

FieldEditor::KeySource::KeySource(FieldEditor& editor, std::function<std::uint16_t()> source)
    : editor_(&editor), previous_(std::exchange(editor.key_source_, std::move(source))) {}

FieldEditor::KeySource::~KeySource() {
    editor_->key_source_ = std::move(previous_);
}

std::uint16_t FieldEditor::edit(const Field& field, std::string& text) {
    namespace fb = common::field_block;
    const auto mark = data_->mark();
    const std::size_t capacity = std::max<std::size_t>(field.max_length, text.size()) + 1;
    const FarPtr buffer = data_->reserve(capacity);
    caller_->memory().write_string(buffer, text);
    std::vector<std::uint8_t> end_keys;
    for (const std::uint16_t key : field.end_keys) {
        end_keys.push_back(static_cast<std::uint8_t>(key));
        end_keys.push_back(static_cast<std::uint8_t>(key >> 8));
    }
    end_keys.push_back(0);
    end_keys.push_back(0);
    const FarPtr end_list = data_->put(end_keys);
    const FarPtr frame_texts = data_->put_strings({field.title.value_or(""), field.prompt}, false);

    const FarPtr block = data_->reserve(fb::kSize);
    const platform::SegmentView b = caller_->machine().record(block);
    b.set(fb::textOffset, buffer.offset);
    b.set(fb::textSegment, buffer.segment);
    b.set(fb::cursorIndex, static_cast<std::uint16_t>(field.cursor_at_end ? text.size() : 0));
    b.set(fb::maxLength, field.max_length);
    b.set(fb::column, field.at.column);
    b.set(fb::row, field.at.row);
    b.set(fb::options, field.replace_on_first_key ? fb::kReplaceOnFirstKey : std::uint8_t{0});
    b.set(fb::initialKey, std::uint16_t{0});
    b.set(fb::frameTextsOffset, frame_texts.offset);
    b.set(fb::frameTextsSegment, frame_texts.segment);
    b.set(fb::endKeysOffset, end_list.offset);
    b.set(fb::endKeysSegment, end_list.segment);
    b.set(fb::keySourceOffset, layout::kKeySourceEntry);
    b.set(fb::keySourceSegment, caller_->segment());
    b.set(fb::width, field.width);
    b.set(fb::frameStyle, field.title ? std::uint8_t{0x01} : fb::kNoFrame);
    b.set(fb::deleteHookOffset, layout::kDeleteHookEntry);
    b.set(fb::deleteHookSegment, caller_->segment());

    if (field.on_buffer) field.on_buffer(buffer);
    const std::uint16_t key = edit_line(*caller_, block);
    text = caller_->memory().read_string(buffer, capacity - 1);
    return key;
}

}  // namespace tsrdesk::shell
