#pragma once

#include <functional>

namespace quillory {

// Runs one command of the user's and shows its failure, if any, with the failure's message; the
// program goes on with the state the command reached. True when the command ran to its end.
// Qt's event loop must never see an exception, so every handler runs through one of these.
using CommandBoundary = std::function<bool(const std::function<void()>& command)>;

// Runs handler through boundary, or as it is where a widget was given none.
inline void RunThrough(const CommandBoundary& boundary, const std::function<void()>& handler) {
    if (boundary)
        boundary(handler);
    else
        handler();
}

} // namespace quillory
