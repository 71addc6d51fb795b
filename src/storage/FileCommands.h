#pragma once

#include "storage/Workspace.h"

#include <string_view>

namespace quillory {

class Prompts;

inline constexpr std::string_view SaveBeforeQuittingQuestion =
    "Save Changes to Current File Before Quitting";
inline constexpr std::string_view ReallyQuitQuestion = "Really Quit Quillory";

// Save: writes the current links file under the current name.
void SaveCurrentFile(Workspace& ws);

// The close request: offers to save unsaved changes, then asks whether to quit. True when the
// program may end. A failing save throws, and the close is abandoned there.
bool CloseQuery(Workspace& ws, Prompts& prompts);

} // namespace quillory
