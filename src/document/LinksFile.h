#pragma once

#include "document/Workspace.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Prompts;
class ProfileFile;

inline constexpr std::string_view MissingDataFilesMessage =
    "Data Files Do Not Exist - Using Default";

// Whether both files of links file `name` exist (only files count, not folders).
bool LinksFileExists(const std::string& programDir, const std::string& name);

// Makes links file `name` current in memory: the stored tree and page settings, or, when either
// of its two files is missing, the default tree, saved at once under that name. Texts come into
// memory as UTF-8 whatever the file's character set; a set the program does not know is read as
// Windows-1252, and said once (UnknownCharsetMessage). Ends with the
// whole tree expanded, the first node selected and the modified flag clear. Throws Error with
// the message of the first failure; the state reached so far stays. Reading writes nothing: the
// content of a save that was cut short after its files were complete is read where it lies.
void LoadLinksFile(Workspace& ws, Prompts& prompts, const std::string& name);

// Writes the tree and the page settings as links file `name` and clears the modified flag, in
// the character set CharsetForTexts gives (a settings file marked UTF-8 on disk stays UTF-8); a
// UTF-8 file carries the mark in its settings file. Both
// files are written in full before either replaces its predecessor, so a save cut short at any
// moment leaves either the old pair or the new one. Throws Error("Unable to
// write to <settings file>") or Error("Cannot create file <tree file>"), leaving the files on
// disk and the modified flag as they were.
// With `expected`, the save goes ahead only while the files on disk are still as stamped there, or
// gone (checked under the lock); otherwise it writes nothing and gives false.
bool SaveLinksFile(Workspace& ws, const std::string& name,
                   const LinksDocument::PairStamp* expected = nullptr);

// The stamp of links file `name`'s files as they are on disk now.
LinksDocument::PairStamp StampLinksFile(const std::string& programDir, const std::string& name);

// The character set a settings file's mark names: Windows-1252 where there is none, nothing for
// a set the program does not know.
std::optional<TextCharset> MarkedCharset(const ProfileFile& settings);

// Every node text read from a Windows-1252 file, in UTF-8. Texts without a byte of 0x80 or more
// are the same in both and stay where they lie, uncopied.
void DecodeWindows1252Texts(LinkTree& tree);

// The character set the current texts are saved in: the links file's own, or UTF-8 once some
// text or page setting no longer fits Windows-1252. The pages are written in it too.
TextCharset CharsetForTexts(const LinksDocument& document);

// What a load tells about a settings file that names a character set the program does not know.
std::string UnknownCharsetMessage(const std::string& name, std::string_view charset);

// "Links File NAME is being saved by another Quillory - Try Again"
std::string LinksFileBusyMessage(const std::string& name);
// What a load tells about a tree file whose text a NUL byte ends.
std::string EndsAtNulMessage(const std::string& name);

// "Links File NAME is Too Large to Load"
std::string LinksFileTooLargeMessage(const std::string& name);

// Removes the files of links file `name`, quietly: missing ones and failures are passed over.
// Throws only when another program holds the links files (LinksFileBusyMessage).
void RemoveLinksFiles(const std::string& programDir, const std::string& name);

// The start-up load: reads the file list, selects ws.reopenName when it is listed (its own
// spelling first, else the same name in other letter case), else the first entry, and loads it.
void StartUpLoad(Workspace& ws, Prompts& prompts);

} // namespace quillory
