#pragma once

#include "format/PageSettings.h"
#include "format/Windows1252.h"
#include "model/History.h"
#include "model/LinkTree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

class Prompts;

// The current links file as one document: its tree, its page settings, the character set it is
// stored in, the history of its changes and where its two files on disk stand. The state is its
// own: every change the user can take back is a command applied here, and the modified flag
// follows the history (set while the tree and settings differ from what was last loaded or
// saved, clear when undo or redo comes back there). A load, or a save under a new name, changes
// the tree, the history and the stamp of the files together.
class LinksDocument {
public:
    // What one of the two files on disk was when this run last loaded or saved it.
    struct FileStamp {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct PairStamp {
        std::string name; // upper-cased: names in other letter case are the same links file
        FileStamp tree, settings;
        bool operator==(const PairStamp&) const = default;
    };

    LinksDocument() = default;
    LinksDocument(const LinksDocument&) = delete;
    LinksDocument& operator=(const LinksDocument&) = delete;

    // The tree and the page settings. Selection and expansion are the view's to change; an edit
    // the user can take back is a command given to Apply. A direct change (a load, a script
    // building a file) counts as nothing to undo.
    LinkTree& Tree() { return tree_; }
    const LinkTree& Tree() const { return tree_; }
    PageSettings& Settings() { return settings_; }
    const PageSettings& Settings() const { return settings_; }
    // The character set the links file is stored in. Texts in memory are UTF-8 whatever it is.
    TextCharset Charset() const { return charset_; }
    const History& Changes() const { return history_; }
    bool IsModified() const { return modified_; }

    // Applies the command and keeps it for Undo; the modified flag follows.
    void Apply(CommandPtr command);
    // Apply, as the rules below the document take it.
    Applier Applying();
    void Undo();
    void Redo();
    // The document differs from its files though no command says how: a save is offered.
    void MarkModified() { modified_ = true; }
    // The document is what its files on disk hold: nothing to save until the next change.
    void MarkClean() {
        history_.MarkClean();
        modified_ = false;
    }
    // Empties the document, as before the first load: no nodes, the first page settings,
    // Windows-1252, no history, no files on disk.
    void Reset();

    // Makes links file `name` of the program directory current: see LoadLinksFile.
    void Load(const std::string& programDir, const std::vector<std::string>& fontFaces,
              Prompts& prompts, const std::string& name);
    // Writes the document as links file `name`: see SaveLinksFile.
    bool Save(const std::string& programDir, const std::string& name,
              const PairStamp* expected = nullptr);
    // A new links file `name` whose tree `build` makes (from the empty tree), saved at once. The
    // tree, the history (cleared), the character set (Windows-1252 while the texts fit) and the
    // stamp change together: when the save fails, the document stays as it was and the failure
    // is thrown.
    void SaveAsNew(const std::string& programDir, const std::string& name,
                   const std::function<void(LinkTree&)>& build);

    // Where the files of the last load or save stood on disk, or nothing before the first.
    const std::optional<PairStamp>& OnDisk() const { return onDisk_; }
    // Files on disk whose content this run has not read in full: a save keeps a copy of such a
    // file (".bak" appended) before it replaces it.
    void KeepCopyOnSave(const std::string& path) { unreadFiles_.insert(path); }
    bool KeepsCopyOnSave(const std::string& path) const { return unreadFiles_.contains(path); }

private:
    void FollowHistory() { modified_ = !history_.IsClean(); }
    // The document is now what links file `name` holds on disk, in charset.
    void Saved(const std::string& programDir, const std::string& name, TextCharset charset);

    LinkTree tree_;
    PageSettings settings_;
    TextCharset charset_ = TextCharset::Windows1252;
    History history_;
    bool modified_ = false;
    std::optional<PairStamp> onDisk_;
    std::set<std::string> unreadFiles_;
};

// A page-setting field's value: text and font faces are text, choices and colours numbers.
using FieldValue = std::variant<std::string, std::int32_t>;

// The field "Section.Key" of the settings, or nothing for no such field. The layout is the field
// LayoutFieldKey, a number (PageLayout), the e-mail choice EmailFieldKey (EmailDisplay).
std::optional<FieldValue> FieldValueOf(const PageSettings& settings, std::string_view fieldKey);
// Sets field "Section.Key" to value as a command applied to the document (successive edits of
// one field are one command); a text made one line first (OneLine: each control byte a blank,
// the blanks kept). Nothing happens when the value is the one the field has.
void EditField(LinksDocument& document, const std::string& fieldKey, const FieldValue& value);
// Sets every page setting to DefaultPageSettings as one command, "Reset Page Setup". Nothing
// happens when they hold those values already; gives whether anything changed.
bool ResetPageSettings(LinksDocument& document, const std::vector<std::string>& installedFaces);

} // namespace quillory
