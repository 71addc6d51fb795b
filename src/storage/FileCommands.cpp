#include "storage/FileCommands.h"

#include "model/Prompts.h"
#include "storage/LinksFile.h"

namespace quillory {

void SaveCurrentFile(Workspace& ws) {
    SaveLinksFile(ws, ws.files.CurrentName());
}

bool CloseQuery(Workspace& ws, Prompts& prompts) {
    if (ws.modified &&
        prompts.confirm(std::string(SaveBeforeQuittingQuestion)) == Prompts::Answer::Yes)
        SaveCurrentFile(ws);
    return prompts.confirm(std::string(ReallyQuitQuestion)) == Prompts::Answer::Yes;
}

} // namespace quillory
