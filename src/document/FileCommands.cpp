#include "document/FileCommands.h"

#include "document/LinksFile.h"
#include "format/FileList.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "platform/Paths.h"

#include <optional>
#include <string>

namespace quillory {

namespace {

bool Confirmed(Prompts& prompts, std::string_view question) {
    return prompts.Confirm(std::string(question)) == Prompts::Answer::Yes;
}

// The name asked for a new or renamed links file, trimmed; nothing after a refusal, whose
// message is told, or given in `refusal` when that is given.
std::optional<std::string> CheckedName(Prompts& prompts, std::string_view answer,
                                       std::string_view noNameMessage, std::string* refusal) {
    std::string name = Trim(answer);
    std::string_view refused;
    if (name.empty())
        refused = refusal ? NoNameEnteredReason : noNameMessage;
    else if (!IsValidFileName(name))
        refused = InvalidNameMessage;
    if (refused.empty())
        return name;
    if (refusal)
        *refusal = refused;
    else
        prompts.Message(std::string(refused));
    return std::nullopt;
}

} // namespace

bool IsValidFileName(std::string_view name) {
    for (char c : Trim(name))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == ' '))
            return false;
    return true;
}

bool SaveUnderNewName(Workspace& ws, Prompts& prompts, std::string_view answer,
                      std::string_view noNameMessage,
                      const std::function<void(LinkTree&)>& replaceTree, std::string* refusal) {
    const auto name = CheckedName(prompts, answer, noNameMessage, refusal);
    if (!name)
        return false;
    // The list as it stands now: another program may have added the name meanwhile.
    const bool listed = FindSameName(ReadFileList(ws.programDir), *name) >= 0;
    if (listed && !Confirmed(prompts, NameUsedQuestion)) {
        if (refusal)
            *refusal = NameUsedReason;
        return false;
    }
    if (!listed && LinksFileExists(ws.programDir, *name)) {
        // Files of that name that no list entry shows: nobody was asked about them, so keep them.
        const LinksFilePaths paths = PathsOf(ws.programDir, *name);
        ws.document.KeepCopyOnSave(paths.treeFile);
        ws.document.KeepCopyOnSave(paths.settingsFile);
    }
    if (replaceTree)
        ws.document.SaveAsNew(ws.programDir, *name, replaceTree);
    else
        SaveLinksFile(ws, *name);
    // The entry shows at once and is current, even if the list cannot be written: the files are
    // there, and the document is theirs.
    if (FindSameName(ws.files, *name) < 0)
        ws.files.Add(*name);
    ws.files.Select(FindSameName(ws.files, *name));
    ws.files = ChangeFileList(ws.programDir, [&](FileList& files) {
        if (FindSameName(files, *name) >= 0)
            return false;
        files.Add(*name);
        return true;
    });
    ws.files.Select(FindSameName(ws.files, *name));
    return true;
}

std::optional<std::string> AskNameAgain(Prompts& prompts, std::string_view title,
                                        std::string_view reason, std::string_view refused) {
    return prompts.AskTextOrCancel(std::string(title),
                                   std::string(reason) + "\n" + std::string(NamePrompt),
                                   std::string(refused));
}

std::string ChangedByAnotherProgramQuestion(std::string_view name) {
    return "Links File " + QuoteInMessage(name) + " was Changed by Another Program - Overwrite It?";
}

bool SaveCurrentFile(Workspace& ws, Prompts& prompts) {
    const std::string name = ws.files.CurrentName();
    // The files as this run last read or wrote them; another program's save since then is only
    // overwritten when the user says so.
    // A tree loaded from or saved as another file (a switch that failed before the tree was
    // replaced, a start-up whose load failed) is taken for another program's: the files of this
    // name are only replaced when the user says so.
    std::optional<LinksDocument::PairStamp> expected =
        LinksDocument::PairStamp{UpperCase(name), {}, {}};
    if (const auto& onDisk = ws.document.OnDisk(); onDisk && onDisk->name == UpperCase(name))
        expected = onDisk;
    while (!SaveLinksFile(ws, name, expected ? &*expected : nullptr)) {
        const LinksDocument::PairStamp now = StampLinksFile(ws.programDir, name);
        if (!Confirmed(prompts, ChangedByAnotherProgramQuestion(name)))
            return false;
        expected = now;
    }
    return true;
}

void LoadCurrentFile(Workspace& ws, Prompts& prompts) {
    LoadLinksFile(ws, prompts, ws.files.CurrentName());
}

std::optional<std::string> AskNewFileName(Workspace& ws, Prompts& prompts, std::string_view title) {
    if (ws.document.IsModified() && Confirmed(prompts, SaveBeforeNewQuestion) &&
        !SaveCurrentFile(ws, prompts))
        return std::nullopt;
    return prompts.AskText(std::string(title), std::string(NamePrompt), "");
}

void NewFile(Workspace& ws, Prompts& prompts) {
    const auto answer = AskNewFileName(ws, prompts, "New File");
    if (answer)
        SaveUnderNewName(ws, prompts, *answer, NoNameNotCreatedMessage,
                         [](LinkTree& tree) { tree.BuildDefaultTree(); });
}

void SaveFileAs(Workspace& ws, Prompts& prompts) {
    const int selected = ws.files.Selected();
    const std::string initial =
        selected >= 0 ? ws.files.Names()[static_cast<std::size_t>(selected)] : std::string();
    const std::string answer = prompts.AskText("Save As", std::string(NamePrompt), initial);
    if (SameName(Trim(answer), ws.files.CurrentName())) {
        if (Confirmed(prompts, SameFileQuestion))
            SaveCurrentFile(ws, prompts);
        return;
    }
    SaveUnderNewName(ws, prompts, answer, NoNameNotSavedMessage, {});
}

void DeleteCurrentFile(Workspace& ws, Prompts& prompts) {
    const std::string current = ws.files.CurrentName();
    if (UpperCase(current) == "QUILLORY") {
        prompts.Message(std::string(CannotDeleteMessage));
        return;
    }
    if (!Confirmed(prompts, std::string(DeleteFileQuestion) + QuoteInMessage(current)))
        return;
    // The files go without a word, even when one is missing or cannot be removed.
    RemoveLinksFiles(ws.programDir, current);
    const bool listed = ws.files.Selected() >= 0;
    ws.files = ChangeFileList(ws.programDir, [&](FileList& files) {
        const int entry = FindSameName(files, current);
        if (!listed || entry < 0)
            return false;
        files.Remove(entry);
        return true;
    });
    ws.files.Select(ws.files.Count() > 0 ? 0 : -1);
    LoadCurrentFile(ws, prompts);
}

bool FileListOpening(Workspace& ws, Prompts& prompts) {
    return !(ws.document.IsModified() && Confirmed(prompts, SaveBeforeSwitchQuestion)) ||
           SaveCurrentFile(ws, prompts);
}

void FileListPicked(Workspace& ws, Prompts& prompts, int index, bool askedOnOpening) {
    // The changes belong to the file current before the switch: offer to save them there.
    if (!askedOnOpening && !FileListOpening(ws, prompts))
        return;
    const int shown = ws.files.Selected();
    const auto before = ws.document.OnDisk();
    ws.files.Select(index);
    try {
        LoadCurrentFile(ws, prompts);
    } catch (...) {
        // A load that failed before it replaced the tree (the files busy or too large) leaves
        // the file shown current, under its own name.
        if (ws.document.OnDisk() == before)
            ws.files.Select(shown);
        throw;
    }
}

bool CloseQuery(Workspace& ws, Prompts& prompts) {
    if (ws.document.IsModified() && Confirmed(prompts, SaveBeforeQuittingQuestion) &&
        !SaveCurrentFile(ws, prompts))
        return false;
    return Confirmed(prompts, ReallyQuitQuestion);
}

} // namespace quillory
