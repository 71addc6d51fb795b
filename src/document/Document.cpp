/*
 * Keeps a document's page settings, history and modified flag in step. EditField and
 * ResetPageSettings compare the wanted values with the current ones and, when they differ, hand a
 * command to LinksDocument::Apply, which passes it to the history and then derives the modified
 * flag again. Undo and Redo take the same two steps. The commands hold a reference to the
 * document's own PageSettings and write through it, one field by its "Section.Key" or all at once
 * for a reset.
 */
#include "document/Document.h"

#include "format/PageSettings.h"
#include "model/TextRules.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace quillory {

namespace {

std::string KeyOf(const FieldInfo& info) {
    return std::string(info.section) + "." + std::string(info.key);
}

// Finds the field by walking them all, so f must compile for every field type. With an unknown key
// f is never called.
template <class F> void WithField(PageSettings& settings, std::string_view fieldKey, F&& f) {
    ForEachField(settings, [&](const FieldInfo& info, auto& field) {
        if (KeyOf(info) == fieldKey)
            f(field);
    });
}

// Layout and e-mail are enums handled apart from the ForEachField walk, so their keys are matched
// first. A value of the wrong kind, such as text for the layout, changes nothing.
void SetField(PageSettings& settings, std::string_view fieldKey, const FieldValue& value) {
    if (fieldKey == LayoutFieldKey) {
        // Any number other than Single's gives Frames, so a stray value cannot become an
        // enumerator that does not exist.
        if (const auto* v = std::get_if<std::int32_t>(&value))
            settings.Layout = *v == static_cast<std::int32_t>(PageLayout::Single)
                                  ? PageLayout::Single
                                  : PageLayout::Frames;
        return;
    }
    if (fieldKey == EmailFieldKey) {
        if (const auto* v = std::get_if<std::int32_t>(&value))
            settings.Email =
                *v == static_cast<std::int32_t>(EmailDisplay::Script) ? EmailDisplay::Script
                : *v == static_cast<std::int32_t>(EmailDisplay::None) ? EmailDisplay::None
                                                                      : EmailDisplay::Links;
        return;
    }
    WithField(settings, fieldKey, [&](auto& field) {
        using Field = std::decay_t<decltype(field)>;
        // Field must be one of FieldValue's two alternatives, or this does not compile.
        if (const auto* v = std::get_if<Field>(&value))
            field = *v;
    });
}

// One edit of one page-setting field. The edits of a field that follow it, with no other
// command between, become part of it: undone, the field gets back the value before the first.
class SettingCommand final : public Command {
public:
    SettingCommand(PageSettings& settings, std::string fieldKey, FieldValue old, FieldValue value)
        : Command("Page Setup"), settings_(settings), fieldKey_(std::move(fieldKey)),
          old_(std::move(old)), value_(std::move(value)) {}
    void Redo() override { SetField(settings_, fieldKey_, value_); }
    void Undo() override { SetField(settings_, fieldKey_, old_); }
    std::size_t Weight() const override { return WeightOf(old_) + WeightOf(value_); }
    // Takes over the newer value and keeps old_: A to B followed by B to C becomes A to C, and one
    // undo returns to A. After true, next has been emptied by the move and must not be run.
    bool Absorb(Command& next) override {
        auto* edit = dynamic_cast<SettingCommand*>(&next);
        if (!edit || &edit->settings_ != &settings_ || edit->fieldKey_ != fieldKey_)
            return false;
        value_ = std::move(edit->value_);
        return true;
    }

private:
    static std::size_t WeightOf(const FieldValue& v) {
        // Numbers live inside the variant and weigh nothing; text counts the memory it reserves,
        // not its length.
        const auto* text = std::get_if<std::string>(&v);
        return text ? text->capacity() : 0;
    }

    PageSettings& settings_;
    std::string fieldKey_;
    FieldValue old_, value_;
};

// Every page setting at once, as a reset sets them.
class AllSettingsCommand final : public Command {
public:
    // old_ is copied here, so build the command just before applying it: undo would wipe out any
    // setting changed in between.
    AllSettingsCommand(PageSettings& settings, PageSettings value)
        : Command("Reset Page Setup"), settings_(settings), old_(settings),
          value_(std::move(value)) {}
    void Redo() override { settings_ = value_; }
    void Undo() override { settings_ = old_; }

private:
    PageSettings& settings_;
    PageSettings old_, value_;
};

// Flattens the settings into a list that == can compare. A setting that ForEachField does not
// visit needs a line here, and a case in SetField and FieldValueOf.
std::vector<FieldValue> ValuesOf(const PageSettings& settings) {
    std::vector<FieldValue> values;
    ForEachField(settings,
                 [&](const FieldInfo&, const auto& field) { values.emplace_back(field); });
    values.emplace_back(static_cast<std::int32_t>(settings.Layout));
    values.emplace_back(static_cast<std::int32_t>(settings.Email));
    return values;
}

} // namespace

void LinksDocument::Apply(CommandPtr command) {
    history_.Apply(std::move(command));
    FollowHistory();
}

// The returned function captures this, so it must not outlive the document.
Applier LinksDocument::Applying() {
    return [this](CommandPtr command) { Apply(std::move(command)); };
}

void LinksDocument::Reset() {
    tree_.Clear();
    settings_ = PageSettings();
    charset_ = TextCharset::Windows1252;
    // Commands left from before would write old values into the fresh settings.
    history_.Clear();
    modified_ = false;
    onDisk_.reset();
    unreadFiles_.clear();
}

void LinksDocument::Undo() {
    history_.Undo();
    FollowHistory();
}

void LinksDocument::Redo() {
    history_.Redo();
    FollowHistory();
}

std::optional<FieldValue> FieldValueOf(const PageSettings& settings, std::string_view fieldKey) {
    if (fieldKey == LayoutFieldKey)
        return FieldValue(static_cast<std::int32_t>(settings.Layout));
    if (fieldKey == EmailFieldKey)
        return FieldValue(static_cast<std::int32_t>(settings.Email));
    std::optional<FieldValue> found;
    ForEachField(settings, [&](const FieldInfo& info, const auto& field) {
        if (KeyOf(info) == fieldKey)
            found = field;
    });
    return found;
}

void EditField(LinksDocument& document, const std::string& fieldKey, const FieldValue& entered) {
    // A text is one line, as the tree's texts are, whatever the widget let in: a line break
    // written into the settings file would end its key's line there.
    const auto* text = std::get_if<std::string>(&entered);
    const FieldValue value = text ? FieldValue(OneLine(*text)) : entered;
    auto old = FieldValueOf(document.Settings(), fieldKey);
    // The cleaned text is compared, so entering "a", a line break and "b" over "a b" adds no undo
    // step.
    if (!old || *old == value)
        return;
    document.Apply(
        std::make_unique<SettingCommand>(document.Settings(), fieldKey, std::move(*old), value));
}

bool ResetPageSettings(LinksDocument& document, const std::vector<std::string>& installedFaces) {
    PageSettings defaults = DefaultPageSettings(installedFaces);
    if (ValuesOf(defaults) == ValuesOf(document.Settings()))
        return false;
    document.Apply(std::make_unique<AllSettingsCommand>(document.Settings(), std::move(defaults)));
    return true;
}

} // namespace quillory
