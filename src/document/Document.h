#pragma once

#include "document/Workspace.h"
#include "model/History.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

// The current links file as a document: every change the user makes goes through here, so that
// it can be undone and redone, and the modified flag follows the history: set while the tree and
// settings differ from what was last loaded or saved, clear when undo or redo comes back there.

// Takes a command that has just been done.
void Record(Workspace& ws, Command command);
void Undo(Workspace& ws);
void Redo(Workspace& ws);

// A page-setting field's value: text and font faces are text, choices and colours numbers.
using FieldValue = std::variant<std::string, std::int32_t>;

// The field "Section.Key" of the settings, or nothing for no such field. The layout is the field
// LayoutFieldKey, a number (PageLayout).
std::optional<FieldValue> FieldValueOf(const PageSettings& settings, std::string_view fieldKey);
// Sets field "Section.Key" to value and records the edit (successive edits of one field are one
// command). Nothing happens when the value is the one the field has.
void EditField(Workspace& ws, const std::string& fieldKey, const FieldValue& value);

} // namespace quillory
