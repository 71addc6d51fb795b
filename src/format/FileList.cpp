/*
 * Holds the list of names in memory and carries it to and from one section of the config file.
 * Each function that touches the disk takes the folder lock first and then calls ReadUnlocked or
 * WriteUnlocked, which take no lock themselves, so a read, a change and the write after it can
 * share a single lock. The in-memory methods depend on the names staying sorted and keep the
 * selected index on the same entry when others move.
 */
#include "format/FileList.h"

#include "format/ProfileFile.h"
#include "model/TextRules.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <algorithm>
#include <unordered_map>

namespace quillory {

namespace {
constexpr std::string_view Section = "LnkFiles";
constexpr std::string_view EndOfList = "!!!";
} // namespace

namespace {
bool NameLess(const std::string& a, const std::string& b) {
    return CompareNames(a, b) < 0;
}
} // namespace

void FileList::Assign(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), NameLess);
    names_ = std::move(names);
    selected_ = -1;
}

int FileList::Add(std::string name) {
    // The binary search is right only while names_ is sorted by NameLess, which Assign sets up and
    // Add keeps.
    const auto at = std::upper_bound(names_.begin(), names_.end(), name, NameLess);
    const int index = static_cast<int>(at - names_.begin());
    names_.insert(at, std::move(name));
    // With entry 1 selected, a name inserted at 1 pushes that entry to 2, and the selection
    // follows it.
    if (selected_ >= index)
        ++selected_;
    return index;
}

// The index must be that of an existing entry; nothing here checks it.
void FileList::Remove(int index) {
    names_.erase(names_.begin() + index);
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
}

std::string FileList::CurrentName() const {
    return selected_ < 0 ? std::string() : Trim(names_[static_cast<std::size_t>(selected_)]);
}

namespace {

FolderLock LockList(const std::string& programDir, FolderLock::Mode mode) {
    return FolderLock(programDir, mode, std::string(FileListBusyMessage));
}

FileList ReadUnlocked(const std::string& programDir) {
    const ProfileFile config = ProfileFile::Load(ConfigFilePath(programDir));

    // One pass over the section, then the keys in turn: the first entry of a key counts.
    std::unordered_map<std::string, std::string_view> values;
    // Keys are upper-cased so that "n1" and "N1" meet, and emplace leaves an earlier value in
    // place.
    for (const auto& [key, value] : config.Entries(Section))
        values.emplace(UpperCase(key), value);

    std::vector<std::string> names;
    // Numbering has to be unbroken: with n1, n2 and n4 present, the list ends after n2.
    for (std::size_t k = 1;; ++k) {
        const auto found = values.find("N" + std::to_string(k));
        if (found == values.end() || found->second == EndOfList)
            break;
        names.emplace_back(found->second);
    }
    FileList list;
    list.Assign(std::move(names));
    return list;
}

void WriteUnlocked(const std::string& programDir, const FileList& list) {
    const std::string path = ConfigFilePath(programDir);
    // The file is loaded first so that its other sections are written back along with the new
    // list.
    ProfileFile config = ProfileFile::Load(path);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : list.Names())
        entries.emplace_back("n" + std::to_string(entries.size() + 1), Trim(name));
    config.ReplaceSection(Section, entries);
    config.Save(path);
}

} // namespace

FileList ReadFileList(const std::string& programDir) {
    const FolderLock lock = LockList(programDir, FolderLock::Mode::Shared);
    FileList list = ReadUnlocked(programDir);
    if (list.Count() > 0)
        list.Select(0);
    return list;
}

void WriteFileList(const std::string& programDir, const FileList& list) {
    const FolderLock lock = LockList(programDir, FolderLock::Mode::Exclusive);
    WriteUnlocked(programDir, list);
}

FileList ChangeFileList(const std::string& programDir,
                        const std::function<bool(FileList&)>& change) {
    // Exclusive from before the read: a shared lock here would let two programs start from the
    // same list and one overwrite the other's change.
    const FolderLock lock = LockList(programDir, FolderLock::Mode::Exclusive);
    FileList list = ReadUnlocked(programDir);
    if (change(list))
        WriteUnlocked(programDir, list);
    list.Select(-1);
    return list;
}

int FindSameName(const FileList& files, std::string_view name) {
    // The loop runs on after a match, so a later match replaces an earlier one.
    int found = -1;
    for (int i = 0; i < files.Count(); ++i)
        if (SameName(files.Names()[static_cast<std::size_t>(i)], name))
            found = i;
    return found;
}

} // namespace quillory
