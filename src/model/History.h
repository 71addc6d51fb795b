#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillory {

// One change of a links file that can be taken back: what it is called in the Edit menu, how to
// undo it and how to do it again. The two functions find what they change afresh each time (by
// the path of rows, never by a node pointer, whose slot a deletion hands to the next new node).
struct Command {
    std::string label; // "Delete Item", "Add Link", ...
    std::function<void()> undo;
    std::function<void()> redo;
    // What the command costs to keep, in bytes, beyond the command itself: the texts it holds.
    std::size_t weight = 0;
    // Commands of one key in a row are one step: typing into a field makes one command of the
    // whole edit, which undoes to the value before the first keystroke.
    std::string mergeKey = {};
};

// Takes a command that has just been done: into the history of the document it belongs to.
using Recorder = std::function<void(Command)>;

// The commands done so far, in order, with a point between those done and those undone. It also
// knows where the file on disk stands: a save marks the current point as clean, and the links
// file is modified whenever the point is elsewhere.
class History {
public:
    // Takes a command that has just been done; the commands undone before it are gone.
    void Push(Command command);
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
    std::vector<Command> commands_;
    std::size_t done_ = 0;
    long long clean_ = 0; // -1 when the clean point was among commands dropped
};

} // namespace quillory
