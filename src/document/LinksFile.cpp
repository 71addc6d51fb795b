#include "document/LinksFile.h"

#include "format/ProfileFile.h"
#include "format/TreeFile.h"
#include "format/TreeLoader.h"
#include "format/Windows1252.h"
#include "model/Error.h"
#include "model/OffPage.h"
#include "model/Prompts.h"
#include "model/TextRules.h"
#include "model/TreeEdits.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "platform/Paths.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr std::string_view ImagesSection = "Images";
// The settings file of a UTF-8 links file says so; one without the mark is Windows-1252.
constexpr std::string_view TextSection = "Text";
constexpr std::string_view CharsetKey = "Charset";
constexpr std::string_view Utf8Mark = "UTF-8";
constexpr std::string_view Windows1252Mark = "Windows-1252";
// The entries kept off the pages, in a section only such a file has: "N<index>=<text>" for each,
// the index as the section "Images" numbers the nodes and the text the entry's own. The text is
// what finds the entry again when the tree no longer has it at that index (a program that knows
// nothing of the section edited the file and kept the section as it was).
constexpr std::string_view OffPageSection = "OffPage";

template <class Settings, class Change> void ForEachText(Settings& settings, Change&& change) {
    ForEachField(settings, [&](const FieldInfo&, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            change(field);
    });
}

bool PageSettingsFitWindows1252(const PageSettings& settings) {
    bool fits = true;
    ForEachText(settings, [&](const std::string& text) { fits = fits && FitsWindows1252(text); });
    return fits;
}

bool TextsFitWindows1252(const LinkTree& tree, const PageSettings& settings) {
    if (!PageSettingsFitWindows1252(settings))
        return false;
    bool fits = true;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        if (fits && HasHighByte(n->Text()))
            fits = FitsWindows1252(n->Text());
    });
    return fits;
}

// Starts work on a thread of its own, or does it here and now when no thread is to be had; the
// future gives what it returns or throws. Whatever work touches must outlive the future, whose
// end waits for the thread.
template <class Work> auto OnSecondThread(const Work& work) -> std::future<decltype(work())> {
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        std::promise<decltype(work())> now;
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                now.set_value();
            } else {
                now.set_value(work());
            }
        } catch (...) {
            now.set_exception(std::current_exception());
        }
        return now.get_future();
    }
}

// A node number as its decimal digits, counted up in place, which mostly touches the last digit:
// the keys of section "Images" go 0, 1, 2 ... in tree order.
class NodeNumberText {
public:
    std::string_view Digits() const { return {digits_, size_}; }
    std::uint64_t Number() const { return number_; }
    void Next() {
        ++number_;
        std::size_t i = size_;
        while (i > 0 && digits_[i - 1] == '9')
            digits_[--i] = '0';
        if (i > 0) {
            ++digits_[i - 1];
        } else {
            std::copy_backward(digits_, digits_ + size_, digits_ + size_ + 1);
            digits_[0] = '1';
            ++size_;
        }
    }
    void Set(std::uint64_t number) {
        number_ = number;
        size_ =
            static_cast<std::size_t>(std::to_chars(digits_, digits_ + 20, number).ptr - digits_);
    }
    // Whether p, with at least 16 bytes after it, starts with the digits.
    bool StartOf(const char* p) const {
        if constexpr (std::endian::native == std::endian::little) {
            if (size_ <= 8) {
                // One compare of eight bytes, the digits' bytes and those after them: the
                // usual number has a few digits, and a call to compare them costs more.
                std::uint64_t text = 0, digits = 0;
                std::memcpy(&text, p, 8);
                std::memcpy(&digits, digits_, 8);
                return ((text ^ digits) << (64 - 8 * size_)) == 0;
            }
        }
        return std::memcmp(p, digits_, size_) == 0;
    }

private:
    char digits_[24] = {'0'}; // room for 20 digits and an eight-byte read from the start
    std::size_t size_ = 1;
    std::uint64_t number_ = 0;
};

// The node number of an "Im" key, or -1 for any other key.
long long ImageKeyIndex(std::string_view key) {
    if (key.size() < 3 || (key[0] != 'I' && key[0] != 'i') || (key[1] != 'M' && key[1] != 'm'))
        return -1;
    long long k = 0;
    for (char c : key.substr(2)) {
        if (c < '0' || c > '9' || k > 100000000000LL)
            return -1;
        k = k * 10 + (c - '0');
    }
    return k;
}

// The entries kept off the pages, by their pre-order index, with their texts.
std::vector<std::pair<int, std::string_view>> OffPageEntries(const LinkTree& tree) {
    std::vector<std::pair<int, std::string_view>> entries;
    int index = 0;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        if (n->OffPage())
            entries.emplace_back(index, n->Text());
        ++index;
    });
    return entries;
}

// Writes the section of the entries kept off, in the file's character set, or takes it away when
// there are none: a file that keeps nothing off keeps its bytes.
void WriteOffPage(ProfileFile& settings, const std::vector<std::pair<int, std::string_view>>& off,
                  TextCharset charset) {
    if (off.empty()) {
        settings.EraseSection(OffPageSection);
        return;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(off.size());
    for (const auto& [index, text] : off)
        entries.emplace_back("N" + std::to_string(index), InCharset(text, charset));
    settings.ReplaceSection(OffPageSection, entries);
}

// Marks the entries the section names. An entry is found at its index when the entry there has
// its text; otherwise, in one pass over the tree for all such entries, at the nearest index whose
// entry has that text, the entries of one text keeping their order. An entry found nowhere was
// deleted meanwhile.
void ReadOffPage(const ProfileFile& settings, LinkTree& tree) {
    const auto section = settings.Entries(OffPageSection);
    if (section.empty())
        return;
    const int count = tree.NodeCount();
    // The entries not at their index: the texts, and for each the indexes they were stored at.
    std::unordered_map<std::string_view, std::vector<int>> lost;
    for (const auto& [key, text] : section) {
        if (key.size() < 2 || (key[0] != 'N' && key[0] != 'n'))
            continue;
        int index = 0;
        const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), index);
        if (error != std::errc() || end != key.data() + key.size() || index < 0)
            continue;
        LinkNode* node = index < count ? tree.NodeAt(index) : nullptr;
        if (node && node->Text() == text && CanKeepOffPage(tree, node))
            tree.SetOffPage(node, true);
        else
            lost[text].push_back(index);
    }
    if (lost.empty())
        return;
    // Where each lost text stands in the tree now, among the entries that may be kept off.
    std::unordered_map<std::string_view, std::vector<std::pair<int, LinkNode*>>> places;
    int index = 0;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        if (!n->OffPage() && lost.contains(n->Text()) && CanKeepOffPage(tree, n))
            places[n->Text()].emplace_back(index, const_cast<LinkNode*>(n));
        ++index;
    });
    for (auto& [text, stored] : lost) {
        const auto found = places.find(text);
        if (found == places.end())
            continue;
        // The entries keep their order: each takes the candidate nearest to where it stood
        // among those after the one the entry before it took.
        const auto& candidates = found->second; // in tree order
        std::sort(stored.begin(), stored.end());
        std::size_t next = 0; // the first candidate not passed yet
        for (const int was : stored) {
            if (next == candidates.size())
                break;
            const auto at = static_cast<std::size_t>(
                std::lower_bound(
                    candidates.begin() + static_cast<long>(next), candidates.end(), was,
                    [](const std::pair<int, LinkNode*>& c, int i) { return c.first < i; }) -
                candidates.begin());
            std::size_t pick = at;
            if (at == candidates.size() ||
                (at > next && was - candidates[at - 1].first <= candidates[at].first - was))
                pick = at - 1;
            tree.SetOffPage(candidates[pick].second, true);
            next = pick + 1;
        }
    }
}

// Reads the settings file once, a piece at a time: the kinds of section "Images" go to kinds
// (a node without a readable value stays a Category; the first entry of a key counts), and
// everything else is kept for the page settings. Nothing when the file cannot be read.
std::optional<ProfileFile> ReadSettingsFile(LoadKinds& kinds, const std::string& path) {
    // The keys come in tree order, a line of some ten bytes each.
    kinds.Reserve(static_cast<std::size_t>(RegularFileSize(path).value_or(0) / 8));
    // The number that comes next in turn, and the key it has.
    NodeNumberText next;
    const auto readKind = [&](std::string_view key, std::string_view value) {
        const long long k = ImageKeyIndex(key);
        if (k < 0 || k > INT32_MAX)
            return;
        kinds.Set(static_cast<std::size_t>(k),
                  ParseProfileInteger(value).value_or(KindCode(NodeKind::Category)));
        if (static_cast<std::uint64_t>(k) == next.Number())
            next.Set(next.Number() + 1);
    };
    const auto readLines = [&](std::string_view lines) {
        const char* p = lines.data();
        const char* const end = p + lines.size();
        while (p != end) {
            // The usual line, as a save writes it: "Im", the number in turn, '=', a digit, CR LF.
            // A number of 32 bits has at most ten digits: such a line lies within 16 bytes.
            const std::size_t digits = next.Digits().size();
            if (end - p >= 16 && p[0] == 'I' && p[1] == 'm' && next.Number() <= INT32_MAX &&
                next.StartOf(p + 2) && p[2 + digits] == '=' && p[3 + digits] >= '0' &&
                p[3 + digits] <= '9' && p[4 + digits] == '\r' && p[5 + digits] == '\n') {
                kinds.Set(next.Number(), p[3 + digits] - '0');
                next.Next();
                p += 6 + digits;
                continue;
            }
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* const lineEnd = lf ? lf : end;
            if (const auto entry = ProfileFile::Entry({p, static_cast<std::size_t>(lineEnd - p)}))
                readKind(entry->first, entry->second);
            p = lf ? lf + 1 : end;
        }
    };
    return ProfileFile::Read(path, ImagesSection, readLines);
}

// The section "Images": a line "ImK=KIND" for each node K in tree order, formatted straight into
// large chunks.
void WriteKinds(const LinkTree& tree, AtomicFile& out) {
    constexpr std::size_t ChunkSize = 1 << 16;
    constexpr std::size_t LongestLine = 2 + 20 + 1 + 11 + 2;
    std::string lines = "[Images]\r\n";
    lines.resize(ChunkSize + LongestLine);
    std::size_t used = 10;
    NodeNumberText number;
    tree.ForEachInPreOrder([&](const LinkNode* node, int) {
        char* end = lines.data() + used;
        *end++ = 'I';
        *end++ = 'm';
        end = std::copy(number.Digits().begin(), number.Digits().end(), end);
        *end++ = '=';
        const std::int32_t kind = KindCode(node->Kind());
        if (kind >= 0 && kind <= 9)
            *end++ = static_cast<char>('0' + kind);
        else
            end = std::to_chars(end, lines.data() + lines.size(), kind).ptr;
        *end++ = '\r';
        *end++ = '\n';
        used = static_cast<std::size_t>(end - lines.data());
        if (used >= ChunkSize) {
            out.Write(std::string_view(lines.data(), used));
            used = 0;
        }
        number.Next();
    });
    out.Write(std::string_view(lines.data(), used));
}

// A save writes both new files completely under fixed names beside their targets, then sets a
// mark that the pair is complete, renames both into place and removes the mark. A save cut short
// before the mark leaves the old pair; one cut short after it has left the new pair, which
// readers take and the next save puts in place. The mark, too, is made under a fixed name, so
// that the next save finds and removes one that was cut short.
struct PairFiles {
    std::string settings, tree, settingsNew, treeNew, mark, markNew;
};

PairFiles PairOf(const LinksFilePaths& paths) {
    const std::string mark = paths.treeFile + ".saving";
    return {paths.settingsFile,
            paths.treeFile,
            AtomicFile::TempOf(paths.settingsFile),
            AtomicFile::TempOf(paths.treeFile),
            mark,
            AtomicFile::TempOf(mark)};
}

// Where the links file's content is now: the new files of a marked pair, else the files.
LinksFilePaths Readable(const LinksFilePaths& paths) {
    const PairFiles pair = PairOf(paths);
    if (!IsRegularFile(pair.mark))
        return paths;
    return {IsRegularFile(pair.treeNew) ? pair.treeNew : pair.tree,
            IsRegularFile(pair.settingsNew) ? pair.settingsNew : pair.settings};
}

// Puts the new files of a marked pair in place and removes the mark.
void FinishPair(const PairFiles& pair, const std::string& failure) {
    for (const auto& [from, to] :
         {std::pair{&pair.settingsNew, &pair.settings}, std::pair{&pair.treeNew, &pair.tree}})
        if (IsRegularFile(*from) && ::rename(from->c_str(), to->c_str()) != 0)
            throw Error(failure);
    SyncFolderOf(pair.tree);
    ::unlink(pair.mark.c_str());
    SyncFolderOf(pair.tree);
}

// Completes a marked pair left by an earlier save, or removes what an unmarked one left.
void SettlePair(const PairFiles& pair, const std::string& failure) {
    ::unlink(pair.markNew.c_str());
    if (IsRegularFile(pair.mark)) {
        FinishPair(pair, failure);
        return;
    }
    ::unlink(pair.settingsNew.c_str());
    ::unlink(pair.treeNew.c_str());
}

void FinishLoad(LinkTree& tree) {
    tree.ExpandAll();
    if (tree.NodeCount() > 0)
        tree.SetSelected(tree.NodeAt(0));
}

LinksDocument::FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true,
            static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

// Stamps where the content is: the files, or the new files of a marked pair (which the next save
// renames into place, keeping their stamps).
LinksDocument::PairStamp StampPaths(const LinksFilePaths& readable, const std::string& name) {
    return {UpperCase(name), StampOf(readable.treeFile), StampOf(readable.settingsFile)};
}

// Every read and every write of a links file's pair holds the data folder's lock.
FolderLock LockPairs(const std::string& programDir, const std::string& name,
                     FolderLock::Mode mode) {
    return FolderLock(DataFolder(programDir), mode, LinksFileBusyMessage(name));
}

void CheckLoadable(const LinksFilePaths& readable, const std::string& name) {
    const std::uint64_t limit = LoadableSizeLimit();
    for (const std::string* file : {&readable.treeFile, &readable.settingsFile})
        if (RegularFileSize(*file).value_or(0) > limit)
            throw Error(LinksFileTooLargeMessage(name));
}

} // namespace

std::optional<TextCharset> MarkedCharset(const ProfileFile& settings) {
    const auto mark = settings.Find(TextSection, CharsetKey);
    if (!mark)
        return TextCharset::Windows1252;
    const std::string name = UpperCase(Trim(*mark));
    if (name == "UTF-8" || name == "UTF8")
        return TextCharset::Utf8;
    if (name == "WINDOWS-1252" || name == "CP1252")
        return TextCharset::Windows1252;
    return std::nullopt;
}

void DecodeWindows1252Texts(LinkTree& tree) {
    // The new texts go into one buffer, which the tree adopts as it does a file's: one
    // allocation, and the texts kept exactly as read.
    std::vector<LinkNode*> recoded;
    std::size_t size = 0;
    tree.ForEachInPreOrder([&](const LinkNode* n, int) {
        if (HasHighByte(n->Text())) {
            recoded.push_back(const_cast<LinkNode*>(n));
            size += n->Text().size() * 3;
        }
    });
    if (recoded.empty())
        return;
    std::string buffer;
    buffer.reserve(size);
    std::vector<std::size_t> ends;
    ends.reserve(recoded.size());
    for (const LinkNode* n : recoded) {
        AppendWindows1252AsUtf8(buffer, n->Text());
        ends.push_back(buffer.size());
    }
    const std::string_view adopted = tree.AdoptText(std::move(buffer));
    std::size_t start = 0;
    for (std::size_t i = 0; i < recoded.size(); ++i) {
        tree.SetTextShared(recoded[i], adopted.substr(start, ends[i] - start));
        start = ends[i];
    }
}

TextCharset CharsetForTexts(const LinksDocument& document) {
    return document.Charset() == TextCharset::Utf8 ||
                   !TextsFitWindows1252(document.Tree(), document.Settings())
               ? TextCharset::Utf8
               : TextCharset::Windows1252;
}

std::string UnknownCharsetMessage(const std::string& name, std::string_view charset) {
    return "Links File " + QuoteInMessage(name) + " Names the Unknown Character Set \"" +
           QuoteInMessage(charset) + "\" - Its Texts are Read as Windows-1252";
}

std::string LinksFileBusyMessage(const std::string& name) {
    return "Links File " + QuoteInMessage(name) + " is being saved by another Quillory - Try Again";
}

std::string EndsAtNulMessage(const std::string& name) {
    return "Links File " + QuoteInMessage(name) +
           " Holds a NUL Byte - What Follows It is Not Read, and a Save Keeps the Old File as .bak";
}

std::string LinksFileTooLargeMessage(const std::string& name) {
    return "Links File " + QuoteInMessage(name) + " is Too Large to Load";
}

bool LinksFileExists(const std::string& programDir, const std::string& name) {
    const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Shared);
    const LinksFilePaths paths = Readable(PathsOf(programDir, name));
    return IsRegularFile(paths.settingsFile) && IsRegularFile(paths.treeFile);
}

LinksDocument::PairStamp StampLinksFile(const std::string& programDir, const std::string& name) {
    const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Shared);
    return StampPaths(Readable(PathsOf(programDir, name)), name);
}

void LinksDocument::Load(const std::string& programDir, const std::vector<std::string>& fontFaces,
                         Prompts& prompts, const std::string& name) {
    CheckNameStaysInFolder(name);
    bool missing = false;
    bool endedAtNul = false;
    std::optional<std::string> unknownCharset;
    {
        const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Shared);
        const LinksFilePaths paths = PathsOf(programDir, name);
        const LinksFilePaths readable = Readable(paths);
        const bool haveSettings = IsRegularFile(readable.settingsFile);
        const bool haveTree = IsRegularFile(readable.treeFile);
        if (haveSettings && haveTree)
            CheckLoadable(readable, name);
        // What fails up to here leaves the document as it was. From here on it is links file
        // `name`, even when the load fails part-way: nothing recorded about the old tree may be
        // undone on the new.
        history_.Clear();
        charset_ = TextCharset::Windows1252;
        onDisk_ = StampPaths(readable, name);
        if (!haveSettings || !haveTree) {
            missing = true;
            // The one file that is there is about to be replaced without having been read.
            if (haveSettings)
                unreadFiles_.insert(paths.settingsFile);
            if (haveTree)
                unreadFiles_.insert(paths.treeFile);
        } else {
            LinkTree::Rebuild rebuild(tree_);
            // The old nodes go first: the new ones take their memory.
            tree_.Clear();
            // Until both files have been read through, neither may be replaced without a copy.
            unreadFiles_.insert(paths.treeFile);
            unreadFiles_.insert(paths.settingsFile);
            // A second thread reads the tree file and then the settings file, while this one
            // makes the nodes as the tree file's bytes come in and waits for the kinds only
            // when every node is in.
            IncomingFile treeBytes;
            LoadKinds kinds;
            const auto readFiles = [&]() -> std::optional<ProfileFile> {
                treeBytes.Read(readable.treeFile);
                if (!treeBytes.Found())
                    return std::nullopt; // the tree file's failure is what is reported
                return ReadSettingsFile(kinds, readable.settingsFile);
            };
            std::future<std::optional<ProfileFile>> settingsRead = OnSecondThread(readFiles);
            // A links file opens with every node open.
            TreeFileRead treeRead;
            try {
                treeRead = ReadTreeFile(tree_, treeBytes, readable.treeFile, true, [&] {
                    settingsRead.wait();
                    return &kinds;
                });
            } catch (...) {
                // The nodes read before the load stopped are in the file's character set too.
                std::optional<TextCharset> marked;
                try {
                    if (const std::optional<ProfileFile> read = settingsRead.get())
                        marked = MarkedCharset(*read);
                } catch (...) {
                    // The tree file's failure is what is reported.
                }
                charset_ = marked.value_or(TextCharset::Windows1252);
                if (charset_ == TextCharset::Windows1252)
                    DecodeWindows1252Texts(tree_);
                throw;
            }
            const std::optional<ProfileFile> read = settingsRead.get();
            ProfileFile settings = read.value_or(ProfileFile());
            const auto charset = MarkedCharset(settings);
            if (!charset)
                unknownCharset = std::string(*settings.Find(TextSection, CharsetKey));
            charset_ = charset.value_or(TextCharset::Windows1252);
            if (charset_ == TextCharset::Windows1252) {
                if (treeRead.highBytes)
                    DecodeWindows1252Texts(tree_);
                if (const std::string rest = settings.Text(); HasHighByte(rest))
                    settings = ProfileFile::Parse(Windows1252ToUtf8(rest));
            }
            ReadPageSettings(settings, settings_, fontFaces);
            ReadOffPage(settings, tree_);
            if (read) {
                // A tree file whose text a NUL byte ended (a block a power cut left zeroed, say)
                // was not read through: a save keeps it beside as it is.
                if (!treeRead.endedAtNul)
                    unreadFiles_.erase(paths.treeFile);
                unreadFiles_.erase(paths.settingsFile);
            }
            endedAtNul = treeRead.endedAtNul;
        }
    }
    if (unknownCharset)
        prompts.Message(UnknownCharsetMessage(name, *unknownCharset));
    if (endedAtNul)
        prompts.Message(EndsAtNulMessage(name));
    if (missing) {
        prompts.Message(std::string(MissingDataFilesMessage));
        tree_.BuildDefaultTree();
        Save(programDir, name);
    }
    FinishLoad(tree_);
    modified_ = false;
}

void LoadLinksFile(Workspace& ws, Prompts& prompts, const std::string& name) {
    ws.document.Load(ws.programDir, ws.fontFaces, prompts, name);
}

namespace {

// Writes tree and pageSettings as links file `name`, as LinksDocument::Save says, in the character
// set `current` or UTF-8 where it must; the files KeepsCopyOnSave names are kept beside as ".bak".
// Gives the character set written, or nothing when `expected` no longer holds.
std::optional<TextCharset> WritePair(const std::string& programDir, const std::string& name,
                                     const LinkTree& tree, const PageSettings& pageSettings,
                                     TextCharset current, const LinksDocument& document,
                                     const LinksDocument::PairStamp* expected) {
    const LinksFilePaths paths = PathsOf(programDir, name);
    if (expected) {
        // Files removed meanwhile hold nothing a save could overwrite.
        const LinksDocument::PairStamp now = StampPaths(Readable(paths), name);
        if (now != *expected && (now.tree.exists || now.settings.exists))
            return std::nullopt;
    }
    const std::string settingsFailure = "Unable to write to " + paths.settingsFile;
    const std::string treeFailure = "Cannot create file " + paths.treeFile;

    const PairFiles pair = PairOf(paths);
    SettlePair(pair, settingsFailure);

    // Other keys and sections of the settings file stay; section "Images" is written anew.
    const ProfileFile onDiskSettings = ProfileFile::Load(paths.settingsFile, ImagesSection);
    const std::optional<TextCharset> onDisk = MarkedCharset(onDiskSettings);
    const std::vector<std::pair<int, std::string_view>> offPage = OffPageEntries(tree);
    std::optional<AtomicFile> settingsOut, treeOut;
    // Writes both files in `charset`; false when a node text turns out not to fit Windows-1252,
    // which the tree file finds as it goes (a pass of its own would cost as much again).
    const auto writeFiles = [&](TextCharset charset) {
        ProfileFile settings = onDiskSettings;
        if (charset == TextCharset::Utf8) {
            // What the file held beside the page settings moves to UTF-8 with the texts.
            if (onDisk != TextCharset::Utf8)
                if (const std::string rest = settings.Text(); HasHighByte(rest))
                    settings = ProfileFile::Parse(Windows1252ToUtf8(rest));
            WritePageSettings(settings, pageSettings);
            settings.WriteString(TextSection, CharsetKey, Utf8Mark);
            WriteOffPage(settings, offPage, charset);
        } else {
            PageSettings stored = pageSettings;
            ForEachText(stored, [](std::string& text) {
                text = InCharset(text, TextCharset::Windows1252);
            });
            WritePageSettings(settings, stored);
            if (!onDisk)
                settings.WriteString(TextSection, CharsetKey, Windows1252Mark);
            WriteOffPage(settings, offPage, charset);
        }
        settingsOut.emplace(paths.settingsFile, settingsFailure);
        treeOut.emplace(paths.treeFile, treeFailure);
        // The two files are made side by side, the settings file on a second thread. A failure
        // of the settings file counts first, as if it had been made first.
        std::future<void> settingsWritten = OnSecondThread([&] {
            settingsOut->Write(settings.Text());
            WriteKinds(tree, *settingsOut);
            settingsOut->Finish();
        });
        bool fits = false;
        try {
            fits = WriteTreeFile(tree, *treeOut, charset);
        } catch (...) {
            settingsWritten.get();
            throw;
        }
        settingsWritten.get();
        if (!fits)
            return false;
        treeOut->Finish();
        return true;
    };
    // A UTF-8 file stays UTF-8; a Windows-1252 one becomes UTF-8 at its first text that does not
    // fit. The files of an attempt that found one are removed before the next is made.
    TextCharset charset = current == TextCharset::Utf8 || onDisk == TextCharset::Utf8 ||
                                  !PageSettingsFitWindows1252(pageSettings)
                              ? TextCharset::Utf8
                              : TextCharset::Windows1252;
    if (!writeFiles(charset)) {
        treeOut.reset();
        settingsOut.reset();
        charset = TextCharset::Utf8;
        writeFiles(charset);
    }

    // Both new files are complete: keep a copy of what was never read, then replace the pair.
    for (const std::string* target : {&paths.settingsFile, &paths.treeFile})
        if (document.KeepsCopyOnSave(*target) && IsRegularFile(*target))
            CopyFileAtomically(*target, *target + ".bak",
                               target == &paths.settingsFile ? settingsFailure : treeFailure);
    {
        AtomicFile mark(pair.mark, settingsFailure);
        mark.Commit();
    }
    settingsOut->Disown();
    treeOut->Disown();
    FinishPair(pair, settingsFailure);
    return charset;
}

// The tree `to` made the same as `from`, nodes, expansion and selection, in one rebuild.
void CopyTree(const LinkTree& from, LinkTree& to) {
    LinkTree::Rebuild rebuild(to);
    to.Clear();
    for (int row = 0; row < from.TopLevelCount(); ++row)
        InsertSubtree(to, {row}, CopySubtree(from, from.TopLevel(row)));
    if (const LinkNode* selected = from.Selected())
        to.SetSelected(to.NodeAt(from.AbsoluteIndex(selected)));
}

} // namespace

void LinksDocument::Saved(const std::string& programDir, const std::string& name,
                          TextCharset charset) {
    const LinksFilePaths paths = PathsOf(programDir, name);
    unreadFiles_.erase(paths.settingsFile);
    unreadFiles_.erase(paths.treeFile);
    onDisk_ = StampPaths(paths, name);
    charset_ = charset;
    history_.MarkClean();
    modified_ = false;
}

bool LinksDocument::Save(const std::string& programDir, const std::string& name,
                         const PairStamp* expected) {
    CheckNameStaysInFolder(name);
    const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Exclusive);
    const auto charset = WritePair(programDir, name, tree_, settings_, charset_, *this, expected);
    if (!charset)
        return false;
    Saved(programDir, name, *charset);
    return true;
}

void LinksDocument::SaveAsNew(const std::string& programDir, const std::string& name,
                              const std::function<void(LinkTree&)>& build) {
    CheckNameStaysInFolder(name);
    LinkTree made;
    build(made);
    {
        const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Exclusive);
        // A new links file is Windows-1252 while its texts fit.
        const auto charset =
            WritePair(programDir, name, made, settings_, TextCharset::Windows1252, *this, nullptr);
        history_.Clear(); // the commands were about the tree now replaced
        Saved(programDir, name, *charset);
    }
    CopyTree(made, tree_);
}

bool SaveLinksFile(Workspace& ws, const std::string& name,
                   const LinksDocument::PairStamp* expected) {
    return ws.document.Save(ws.programDir, name, expected);
}

void RemoveLinksFiles(const std::string& programDir, const std::string& name) {
    const FolderLock lock = LockPairs(programDir, name, FolderLock::Mode::Exclusive);
    const PairFiles pair = PairOf(PathsOf(programDir, name));
    for (const std::string* file :
         {&pair.markNew, &pair.mark, &pair.settingsNew, &pair.treeNew, &pair.settings, &pair.tree})
        ::unlink(file->c_str());
}

void StartUpLoad(Workspace& ws, Prompts& prompts) {
    ws.files = ReadFileList(ws.programDir);
    if (!ws.reopenName.empty()) {
        const auto& names = ws.files.Names();
        const auto exact = std::find(names.begin(), names.end(), ws.reopenName);
        const int index = exact != names.end() ? static_cast<int>(exact - names.begin())
                                               : FindSameName(ws.files, ws.reopenName);
        if (index >= 0)
            ws.files.Select(index);
    }
    LoadLinksFile(ws, prompts, ws.files.CurrentName());
}

} // namespace quillory
