#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

// One change of a links file that can be taken back. Applying a command runs its Redo: the first
// time and every time after run the same code. A command finds what it changes afresh each time
// (by the path of rows, never by a node pointer, whose slot a deletion hands to the next new
// node).
class Command {
public:
    explicit Command(std::string label) : label_(std::move(label)) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    // What the Edit menu calls it: "Delete Item", "Add Link", ...
    const std::string& Label() const { return label_; }
    // Makes the change.
    virtual void Redo() = 0;
    // Takes the change back and selects the node it touched.
    virtual void Undo() = 0;
    // After a redo from the Edit menu: selects the node the command touched, so that the user
    // sees what came back. The first application leaves the selection to the rule that made the
    // command.
    virtual void SelectChanged() {}
    // What the command costs to keep, in bytes, beyond the object itself: the texts it holds.
    virtual std::size_t Weight() const { return 0; }
    // Whether this command, the last one applied, takes `next` (applied just now, right after it)
    // into itself, so that the two are undone as one: typing into one field makes one command of
    // the whole edit, which undoes to the value before the first keystroke.
    virtual bool Absorb(Command& next) {
        (void)next;
        return false;
    }

private:
    std::string label_;
};

using CommandPtr = std::unique_ptr<Command>;

// Where a rule hands the command it has made: applying it (into a document's history, say).
using Applier = std::function<void(CommandPtr)>;

// Applies a command that no history keeps.
void ApplyUnrecorded(CommandPtr command);
// Hands the command to apply; without an applier, applies it unrecorded.
void ApplyThrough(const Applier& apply, CommandPtr command);

// Several commands applied in order as one, undone in reverse order.
CommandPtr GroupCommands(std::string label, std::vector<CommandPtr> parts);

// The commands applied so far, in order, with a point between those done and those undone. It
// also knows where the file on disk stands: a save marks the current point as clean, and the
// links file is modified whenever the point is elsewhere.
class History {
public:
    // Applies the command (its Redo) and keeps it; the commands undone before it are gone. When
    // the last command absorbs it, the two are one step. A command that throws is not kept.
    void Apply(CommandPtr command);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < commands_.size(); }
    const std::string& UndoLabel() const;
    const std::string& RedoLabel() const;
    void Undo();
    void Redo();

    // The links file on disk now holds what the current point shows (a save).
    void MarkClean() { clean_ = static_cast<long long>(done_); }
    // Whether the current point is the one last marked clean.
    bool IsClean() const { return clean_ == static_cast<long long>(done_); }
    // Forgets every command: a load or a new links file starts a history of its own, clean.
    void Clear();

    std::size_t Count() const { return commands_.size(); }
    std::size_t Weight() const;

private:
    std::vector<CommandPtr> commands_;
    std::size_t done_ = 0;
    long long clean_ = 0; // -1 when the clean point was among commands dropped
};

} // namespace quillory
