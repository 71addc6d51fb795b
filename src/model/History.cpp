#include "model/History.h"

namespace quillory {

namespace {
const std::string NoLabel;
}

void History::Push(Command command) {
    const bool atTop = done_ == commands_.size() && done_ > 0;
    if (atTop && !command.mergeKey.empty() && commands_.back().mergeKey == command.mergeKey &&
        clean_ != static_cast<long long>(done_)) {
        Command& last = commands_.back();
        last.redo = std::move(command.redo);
        last.weight += command.weight;
        return;
    }
    if (clean_ > static_cast<long long>(done_))
        clean_ = -1; // the saved state lay among the undone commands: no way back to it
    commands_.resize(done_);
    commands_.push_back(std::move(command));
    ++done_;
}

const std::string& History::UndoLabel() const {
    return CanUndo() ? commands_[done_ - 1].label : NoLabel;
}

const std::string& History::RedoLabel() const {
    return CanRedo() ? commands_[done_].label : NoLabel;
}

void History::Undo() {
    if (!CanUndo())
        return;
    --done_;
    commands_[done_].undo();
}

void History::Redo() {
    if (!CanRedo())
        return;
    commands_[done_].redo();
    ++done_;
}

void History::Clear() {
    commands_.clear();
    done_ = 0;
    clean_ = 0;
}

std::size_t History::Weight() const {
    std::size_t total = 0;
    for (const Command& command : commands_)
        total += sizeof(Command) + command.label.size() + command.weight;
    return total;
}

} // namespace quillory
