#pragma once

#include "platform/Paths.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The names of the links files, always in alphabetical order without regard to the case of a to
// z, with at most one selected entry: the current links file.
class FileList {
public:
    const std::vector<std::string>& Names() const { return names_; }
    int Count() const { return static_cast<int>(names_.size()); }

    // Replaces the entries by these names, sorted (equal names keep their order); selects none.
    void Assign(std::vector<std::string> names);
    // Adds a name unchanged at its sorted place (after any equal names) and returns its index.
    int Add(std::string name);
    void Remove(int index);

    // The selected index, or -1. Selecting from within the program loads nothing.
    int Selected() const { return selected_; }
    void Select(int index) { selected_ = index; }

    // The selected entry's text trimmed of blanks; empty when nothing is selected.
    std::string CurrentName() const;

private:
    std::vector<std::string> names_;
    int selected_ = -1;
};

// Reads the list from the config file (section "LnkFiles", keys n1, n2, ... up to the first
// missing key or a value "!!!") and selects its first entry. A missing config file gives an
// empty list. Reads under the list's lock, so a list being written is seen before or after.
FileList ReadFileList(const std::string& programDir);

// Replaces section "LnkFiles" of the config file by the list in its order, each name trimmed.
// Throws Error("Unable to write to <config file>").
void WriteFileList(const std::string& programDir, const FileList& list);

// One change of the list as it stands on disk: reads the list, lets `change` make its one change
// (it gives false when there was none to make), and writes it back, all under the list's lock, so
// that a change another program made meanwhile stays. Gives the list as it now stands, with
// nothing selected.
FileList ChangeFileList(const std::string& programDir,
                        const std::function<bool(FileList&)>& change);

// The index of the last entry that is the same name, letter case aside; -1 for none.
int FindSameName(const FileList& files, std::string_view name);

} // namespace quillory
