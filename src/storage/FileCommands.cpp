/*
 * Carries out the file commands on the one Workspace passed through them: create, save, save as,
 * delete, switch and quit. Saving and loading take the name from CurrentName, so the order of
 * save, select and load decides which file is touched. New and Save As meet in SaveUnderNewName,
 * which checks the name, writes the file and then selects its entry. Questions go through Prompts,
 * and only a Yes counts as consent.
 */
#include "storage/FileCommands.h"

#include "model/Prompts.h"
#include "model/TextRules.h"
#include "storage/FileList.h"
#include "storage/LinksFile.h"
#include "storage/Paths.h"

#include <optional>

namespace quillory {

namespace {

bool Confirmed(Prompts& prompts, std::string_view question) {
    return prompts.confirm(std::string(question)) == Prompts::Answer::Yes;
}

// The last entry that is the same name, letter case aside; -1 for none.
int FindSameName(const FileList& files, std::string_view name) {
    int found = -1;
    for (int i = 0; i < files.Count(); ++i)
        if (SameName(files.Names()[static_cast<std::size_t>(i)], name))
            found = i;
    return found;
}

// The name asked for a new or renamed links file, trimmed; nothing after a refusal's message.
std::optional<std::string> CheckedName(Prompts& prompts, std::string_view answer,
                                       std::string_view noNameMessage) {
    std::string name = Trim(answer);
    if (name.empty()) {
        prompts.message(std::string(noNameMessage));
        return std::nullopt;
    }
    if (!IsValidFileName(name)) {
        prompts.message(std::string(InvalidNameMessage));
        return std::nullopt;
    }
    return name;
}

} // namespace

// An empty name passes because there is nothing to reject; CheckedName tests for that first. Dots,
// slashes and accented letters all fail.
bool IsValidFileName(std::string_view name) {
    for (char c : Trim(name))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == ' '))
            return false;
    return true;
}

// Returns false, with tree and list untouched, when the name is refused or the user declines to
// reuse a listed one. With an empty replaceTree the tree is written as it stands.
bool SaveUnderNewName(Workspace& ws, Prompts& prompts, std::string_view answer,
                      std::string_view noNameMessage,
                      const std::function<void(LinkTree&)>& replaceTree) {
    const auto name = CheckedName(prompts, answer, noNameMessage);
    if (!name)
        return false;
    const int found = FindSameName(ws.files, *name);
    if (found >= 0 && !Confirmed(prompts, NameUsedQuestion))
        return false;
    if (replaceTree)
        replaceTree(ws.tree);
    // Saving comes before the list is changed, so a save that throws leaves no entry for a file
    // that was not written.
    SaveLinksFile(ws, *name);
    // A name already listed keeps its entry; adding it would list the file twice.
    if (found >= 0) {
        ws.files.Select(found);
        return true;
    }
    const int added = ws.files.Add(*name);
    WriteFileList(ws.programDir, ws.files);
    ws.files.Select(added);
    return true;
}

void SaveCurrentFile(Workspace& ws) {
    SaveLinksFile(ws, ws.files.CurrentName());
}

void LoadCurrentFile(Workspace& ws, Prompts& prompts) {
    LoadLinksFile(ws, prompts, ws.files.CurrentName());
}

// The old file is saved here, while its tree is still in memory and its name still current.
std::string AskNewFileName(Workspace& ws, Prompts& prompts, std::string_view title) {
    if (ws.modified && Confirmed(prompts, SaveBeforeNewQuestion))
        SaveCurrentFile(ws);
    return prompts.askText(std::string(title), std::string(NamePrompt), "");
}

void NewFile(Workspace& ws, Prompts& prompts) {
    SaveUnderNewName(ws, prompts, AskNewFileName(ws, prompts, "New File"), NoNameNotCreatedMessage,
                     [](LinkTree& tree) { tree.BuildDefaultTree(); });
}

void SaveFileAs(Workspace& ws, Prompts& prompts) {
    const int selected = ws.files.Selected();
    const std::string initial =
        selected >= 0 ? ws.files.Names()[static_cast<std::size_t>(selected)] : std::string();
    const std::string answer = prompts.askText("Save As", std::string(NamePrompt), initial);
    // The answer is trimmed as CheckedName would trim it. The current file's own name gets a
    // different question from that for a name in use.
    if (SameName(Trim(answer), ws.files.CurrentName())) {
        if (Confirmed(prompts, SameFileQuestion))
            SaveCurrentFile(ws);
        return;
    }
    SaveUnderNewName(ws, prompts, answer, NoNameNotSavedMessage, {});
}

void DeleteCurrentFile(Workspace& ws, Prompts& prompts) {
    const std::string current = ws.files.CurrentName();
    // This one name is refused in any letter case, before anything is asked or removed.
    if (UpperCase(current) == "QUILLORY") {
        prompts.message(std::string(CannotDeleteMessage));
        return;
    }
    if (!Confirmed(prompts, std::string(DeleteFileQuestion) + current))
        return;
    // The files go without a word, even when one is missing or cannot be removed.
    RemoveLinksFiles(ws.programDir, current);
    if (ws.files.Selected() >= 0) {
        ws.files.Remove(ws.files.Selected());
        // The first remaining entry becomes current, or -1 when none is left, before the load
        // below asks for the current name.
        ws.files.Select(ws.files.Count() > 0 ? 0 : -1);
    }
    WriteFileList(ws.programDir, ws.files);
    LoadCurrentFile(ws, prompts);
}

void FileListOpening(Workspace& ws, Prompts& prompts) {
    if (ws.modified && Confirmed(prompts, SaveBeforeSwitchQuestion))
        SaveCurrentFile(ws);
}

void FileListPicked(Workspace& ws, Prompts& prompts, int index, bool askedOnOpening) {
    // The changes belong to the file current before the switch: offer to save them there.
    if (!askedOnOpening)
        FileListOpening(ws, prompts);
    ws.files.Select(index);
    LoadCurrentFile(ws, prompts);
}

// Declining the save does not stop the close: the second answer alone decides the result.
bool CloseQuery(Workspace& ws, Prompts& prompts) {
    if (ws.modified && Confirmed(prompts, SaveBeforeQuittingQuestion))
        SaveCurrentFile(ws);
    return Confirmed(prompts, ReallyQuitQuestion);
}

} // namespace quillory
