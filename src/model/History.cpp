/*
 * Applies commands and keeps them in one list, so that undo and redo walk back and forth along it.
 * done_ splits that list into commands done and commands undone, and clean_ remembers the value
 * done_ had at the last save. A new command cuts off the undone part, unless the last command
 * takes it in. Groups run their parts as one command, and the two free functions serve callers
 * that may have no history.
 */
#include "model/History.h"

#include <utility>

namespace quillory {

namespace {

// The label getters return references, so the empty answer must outlive the call.
const std::string NoLabel;

class CommandGroup final : public Command {
public:
    CommandGroup(std::string label, std::vector<CommandPtr> parts)
        : Command(std::move(label)), parts_(std::move(parts)) {}
    void Redo() override {
        for (const CommandPtr& part : parts_)
            part->Redo();
    }
    void Undo() override {
        // Backwards, since a later part may build on what an earlier one did.
        for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
            (*it)->Undo();
    }
    void SelectChanged() override {
        for (const CommandPtr& part : parts_)
            part->SelectChanged();
    }
    std::size_t Weight() const override {
        std::size_t total = parts_.capacity() * sizeof(CommandPtr);
        for (const CommandPtr& part : parts_)
            total += sizeof(*part) + part->Weight();
        return total;
    }

private:
    std::vector<CommandPtr> parts_;
};

} // namespace

void ApplyUnrecorded(CommandPtr command) {
    if (command)
        command->Redo();
}

void ApplyThrough(const Applier& apply, CommandPtr command) {
    if (apply)
        apply(std::move(command));
    else
        ApplyUnrecorded(std::move(command));
}

CommandPtr GroupCommands(std::string label, std::vector<CommandPtr> parts) {
    return std::make_unique<CommandGroup>(std::move(label), std::move(parts));
}

void History::Apply(CommandPtr command) {
    // Runs before the list is touched: if it throws, done_, clean_ and the commands stay as they
    // were.
    command->Redo();
    const bool atTop = done_ == commands_.size() && done_ > 0;
    // A step that reaches the saved state stays apart, so that undo can come back to it.
    if (atTop && clean_ != static_cast<long long>(done_) && commands_.back()->Absorb(*command))
        return;
    // With three commands done and saved, then two undone, clean_ is 3 and done_ is 1: the new
    // command becomes number 2, and state 3 can no longer be reached.
    if (clean_ > static_cast<long long>(done_))
        clean_ = -1; // the saved state lay among the undone commands: no way back to it
    commands_.resize(done_);
    commands_.push_back(std::move(command));
    ++done_;
}

const std::string& History::UndoLabel() const {
    return CanUndo() ? commands_[done_ - 1]->Label() : NoLabel;
}

const std::string& History::RedoLabel() const {
    return CanRedo() ? commands_[done_]->Label() : NoLabel;
}

void History::Undo() {
    if (!CanUndo())
        return;
    --done_;
    commands_[done_]->Undo();
}

void History::Redo() {
    if (!CanRedo())
        return;
    Command& command = *commands_[done_];
    // done_ moves only once the command has run, and the selection follows when the history
    // already stands past it.
    command.Redo();
    ++done_;
    command.SelectChanged();
}

void History::Clear() {
    commands_.clear();
    done_ = 0;
    clean_ = 0;
}

std::size_t History::Weight() const {
    std::size_t total = commands_.capacity() * sizeof(CommandPtr);
    for (const CommandPtr& command : commands_)
        total += sizeof(*command) + command->Label().size() + command->Weight();
    return total;
}

} // namespace quillory
