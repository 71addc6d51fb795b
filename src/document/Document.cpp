#include "document/Document.h"

#include "format/PageSettings.h"

#include <type_traits>
#include <utility>

namespace quillory {

namespace {

void FollowHistory(Workspace& ws) {
    ws.modified = !ws.history.IsClean();
}

std::string KeyOf(const FieldInfo& info) {
    return std::string(info.section) + "." + std::string(info.key);
}

template <class F> void WithField(PageSettings& settings, std::string_view fieldKey, F&& f) {
    ForEachField(settings, [&](const FieldInfo& info, auto& field) {
        if (KeyOf(info) == fieldKey)
            f(field);
    });
}

void SetField(PageSettings& settings, std::string_view fieldKey, const FieldValue& value) {
    if (fieldKey == LayoutFieldKey) {
        if (const auto* v = std::get_if<std::int32_t>(&value))
            settings.Layout = *v == static_cast<std::int32_t>(PageLayout::Single)
                                  ? PageLayout::Single
                                  : PageLayout::Frames;
        return;
    }
    WithField(settings, fieldKey, [&](auto& field) {
        using Field = std::decay_t<decltype(field)>;
        if (const auto* v = std::get_if<Field>(&value))
            field = *v;
    });
}

} // namespace

void Record(Workspace& ws, Command command) {
    ws.history.Push(std::move(command));
    FollowHistory(ws);
}

void Undo(Workspace& ws) {
    ws.history.Undo();
    FollowHistory(ws);
}

void Redo(Workspace& ws) {
    ws.history.Redo();
    FollowHistory(ws);
}

std::optional<FieldValue> FieldValueOf(const PageSettings& settings, std::string_view fieldKey) {
    if (fieldKey == LayoutFieldKey)
        return FieldValue(static_cast<std::int32_t>(settings.Layout));
    std::optional<FieldValue> found;
    ForEachField(settings, [&](const FieldInfo& info, const auto& field) {
        if (KeyOf(info) == fieldKey)
            found = field;
    });
    return found;
}

void EditField(Workspace& ws, const std::string& fieldKey, const FieldValue& value) {
    const auto old = FieldValueOf(ws.settings, fieldKey);
    if (!old || *old == value)
        return;
    SetField(ws.settings, fieldKey, value);
    PageSettings& settings = ws.settings;
    const auto weight = [](const FieldValue& v) {
        const auto* text = std::get_if<std::string>(&v);
        return text ? text->capacity() : 0;
    };
    Record(ws,
           {"Page Setup", [&settings, fieldKey, old = *old] { SetField(settings, fieldKey, old); },
            [&settings, fieldKey, value] { SetField(settings, fieldKey, value); },
            weight(*old) + weight(value), "setting " + fieldKey});
}

} // namespace quillory
