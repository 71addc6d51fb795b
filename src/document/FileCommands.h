#pragma once

#include "document/Workspace.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Prompts;

inline constexpr std::string_view SaveBeforeQuittingQuestion =
    "Save Changes to Current File Before Quitting";
inline constexpr std::string_view ReallyQuitQuestion = "Really Quit Quillory";
inline constexpr std::string_view SaveBeforeSwitchQuestion = "Save Changes to Current File first";
inline constexpr std::string_view SaveBeforeNewQuestion = "Save Changes First?";
inline constexpr std::string_view NamePrompt = "Please Enter a Name for the File";
inline constexpr std::string_view NoNameNotCreatedMessage = "No Name Entered - File Not Created!";
inline constexpr std::string_view NoNameNotSavedMessage = "No Name Entered - File Not Saved!";
inline constexpr std::string_view SameFileQuestion = "File is the Same - Save File?";
inline constexpr std::string_view NameUsedQuestion = "Name Has Already Been Used - Overwrite?";
inline constexpr std::string_view CannotDeleteMessage = "You Can't Delete This File";
inline constexpr std::string_view DeleteFileQuestion = "Are you Sure you Want to Delete: ";
// Why a name was not taken, where it is asked again.
inline constexpr std::string_view NoNameEnteredReason = "No Name Entered";
inline constexpr std::string_view NameUsedReason = "Name Has Already Been Used";

// A valid links-file name: after trimming, only letters A to Z and a to z, digits and spaces.
bool IsValidFileName(std::string_view name);

// Saves the tree as links file `answer` (trimmed) and makes it the current entry of the list:
// refuses an empty or invalid name with its message, and asks before overwriting a listed name
// (the same name in any letter case, whose entry and files it then takes over). replaceTree,
// when given, makes the new file's tree (from an empty one): the document takes it, with a
// history of its own, only once it is saved; a save that fails leaves the document as it was.
// True when saved. With `refusal`, a name that is not taken is not told but given there: the
// message of an empty or invalid name (NoNameEnteredReason for an empty one), or NameUsedReason
// when the user did not want the listed file overwritten.
bool SaveUnderNewName(Workspace& ws, Prompts& prompts, std::string_view answer,
                      std::string_view noNameMessage,
                      const std::function<void(LinkTree&)>& replaceTree,
                      std::string* refusal = nullptr);
// Asks again for the name of a new links file (in a dialog titled title), after `refused` was
// not taken for `reason`: the reason above the question, the refused name to mend. Nothing when
// the user cancels.
std::optional<std::string> AskNameAgain(Prompts& prompts, std::string_view title,
                                        std::string_view reason, std::string_view refused);

// "Links File NAME was Changed by Another Program - Overwrite It?"
std::string ChangedByAnotherProgramQuestion(std::string_view name);

// Save: writes the current links file under the current name. When another program has saved
// that links file since this run loaded or saved it, asks first whether to overwrite it; false
// when the user said No (nothing is written).
bool SaveCurrentFile(Workspace& ws, Prompts& prompts);
// Load: reads the current links file again; unsaved changes are dropped.
void LoadCurrentFile(Workspace& ws, Prompts& prompts);
// What New asks first, and every command that makes a new links file: whether to save unsaved
// changes, then the new file's name (in a dialog titled title). Returns the answer as given, or
// nothing when the changes were to be saved and were not.
std::optional<std::string> AskNewFileName(Workspace& ws, Prompts& prompts, std::string_view title);
// New: a new links file holding the default tree, under a name the user gives.
void NewFile(Workspace& ws, Prompts& prompts);
// Save As: saves the current links file under a name the user gives, which becomes current.
void SaveFileAs(Workspace& ws, Prompts& prompts);
// Delete File: removes the current links file's files and its entry, then loads the first entry.
void DeleteCurrentFile(Workspace& ws, Prompts& prompts);

// Opening the file list: offers to save unsaved changes of the current links file. False when
// the user wanted them saved and they were not: the switch must not go ahead.
bool FileListOpening(Workspace& ws, Prompts& prompts);
// The user picked entry `index` of the file list: unless the list's opening just asked, offers
// to save the current links file's changes; then loads the picked one.
void FileListPicked(Workspace& ws, Prompts& prompts, int index, bool askedOnOpening);

// The close request: offers to save unsaved changes, then asks whether to quit. True when the
// program may end. A failing save throws, and the close is abandoned there.
bool CloseQuery(Workspace& ws, Prompts& prompts);

} // namespace quillory
