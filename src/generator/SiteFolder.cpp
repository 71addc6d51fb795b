/*
 * Brings a folder on disk up to a given set of files and keeps in it a manifest with the size and
 * checksum of what was written, so that a later run can tell its own files from the user's.
 * PlanSite reads the old manifest and the files on disk, sorts the work into changed, unchanged
 * and stale, and throws before anything is written if a name is taken. WriteSite acts on that plan
 * without comparing contents again, so the folder should not change between the two calls. The
 * plan points into the caller's vector of files, which must stay alive and unaltered until
 * WriteSite returns.
 */
#include "generator/SiteFolder.h"

#include "model/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

namespace {

// The first line of the manifest, for a person who opens it. ReadManifest has no test for it: its
// first space stands at index 8 and not 16, so it is passed over as a line that is no entry.
// Another wording has to keep that so.
constexpr std::string_view ManifestHeading = "Quillory site: the files Publish wrote here";

// Other covers links, devices and whatever lstat could not examine. For a file of the site, or a
// folder on the way to it, it counts as taken.
enum class Standing { Missing, File, Folder, Other };

// What stands at path, links not followed: a link where the site has a file or a folder would
// lead its writes out of the folder.
Standing StandingAt(const std::string& path) {
    struct stat st {};
    // ENOTDIR means that something above the path is no folder, so nothing can stand at the path
    // itself. Another error, such as a folder that may not be searched, gives Other, so that the
    // unknown is not mistaken for a free name.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Standing::Missing : Standing::Other;
    if (S_ISREG(st.st_mode))
        return Standing::File;
    return S_ISDIR(st.st_mode) ? Standing::Folder : Standing::Other;
}

// The folders a path inside the site lies in, outermost first: "images/a/b.gif" gives "images"
// and "images/a".
std::vector<std::string> FoldersOf(std::string_view path) {
    std::vector<std::string> folders;
    // Cuts before each slash, which leaves out the last name, the file itself; a path without a
    // slash gives no folders.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1))
        folders.emplace_back(path.substr(0, slash));
    return folders;
}

// Whether every folder on the way to path is a folder of its own, or missing.
bool WayStaysInside(const std::string& root, std::string_view path, std::string* blocked) {
    for (const std::string& folder : FoldersOf(path)) {
        const Standing standing = StandingAt(root + folder);
        // Nothing can stand below a missing folder, so the deeper ones need no look.
        if (standing == Standing::Missing)
            return true;
        if (standing != Standing::Folder) {
            if (blocked)
                *blocked = folder;
            return false;
        }
    }
    return true;
}

std::string Counted(int count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Through unsigned char, because where char is signed a byte such as 0xE9 would be widened
        // with its high bits set. The checksums stand in manifests already written: with another
        // formula, old files would look changed and no longer be removed as stale.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool PathStaysInside(std::string_view path) {
    if (path.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Without a further slash the length is far more than what is left, and substr cuts it to
        // the end. A slash at the start, at the end or doubled gives an empty name: "a//b" is
        // turned down at its second one.
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    // A line break in a name would also split its manifest line in two. Bytes from 0x80 up pass,
    // so UTF-8 names are allowed.
    return std::none_of(path.begin(), path.end(), [](char c) {
        return c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

std::string ManifestText(const Manifest& manifest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text(ManifestHeading);
    text += '\n';
    for (const auto& [path, entry] : manifest) {
        // From the top four bits down, always sixteen digits: a checksum of 0x1f is written
        // 000000000000001f. ReadManifest counts on this width.
        for (int shift = 60; shift >= 0; shift -= 4)
            text += Digits[(entry.checksum >> shift) & 0xF];
        text.append(" ").append(std::to_string(entry.size)).append(" ").append(path) += '\n';
    }
    return text;
}

Manifest ReadManifest(std::string_view text) {
    Manifest manifest;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // "<16 hex digits> <size> <path>"
        const std::size_t gap = line.find(' ');
        const std::size_t gap2 = gap == std::string_view::npos ? gap : line.find(' ', gap + 1);
        if (gap != 16 || gap2 == std::string_view::npos)
            continue;
        ManifestEntry entry;
        const char* begin = line.data();
        const auto checksum = std::from_chars(begin, begin + gap, entry.checksum, 16);
        const auto size = std::from_chars(begin + gap + 1, begin + gap2, entry.size);
        // The rest of the line is the path, spaces included, so "my page.html" comes back whole.
        const std::string_view path = line.substr(gap2 + 1);
        // from_chars stops at the first character it cannot use and still reports success, so the
        // end pointers are compared too: a size of "12x" would otherwise pass as 12. The path is
        // tested because WriteSite may later delete what is listed here.
        if (checksum.ec != std::errc() || checksum.ptr != begin + gap || size.ec != std::errc() ||
            size.ptr != begin + gap2 || !PathStaysInside(path))
            continue;
        manifest.insert_or_assign(std::string(path), entry);
    }
    return manifest;
}

SitePlan PlanSite(const std::string& folder, const std::vector<SiteFile>& files) {
    SitePlan plan;
    plan.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string& root = plan.folder;
    // Without its last slash, since lstat would follow a link written as "site/". The stat below
    // does follow it: a link to a folder is accepted as the root, a link to nothing is refused.
    const Standing rootStanding = StandingAt(root.substr(0, root.size() - 1));
    struct stat st {};
    if (rootStanding != Standing::Missing &&
        (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        throw Error("Unable to Publish to " + folder + " - it is not a folder");

    const std::string manifestPath = root + std::string(ManifestName);
    // Stays empty when no manifest could be read. Nothing then counts as written by Publish, and a
    // file with other bytes under one of the site's names stops the plan.
    std::optional<std::string> oldText;
    if (StandingAt(manifestPath) == Standing::File)
        oldText = ReadWholeFile(manifestPath);
    const Manifest old = oldText ? ReadManifest(*oldText) : Manifest();

    std::vector<std::string> foreign;
    std::set<std::string_view> making;
    for (const SiteFile& file : files) {
        if (!PathStaysInside(file.path) || file.path == ManifestName)
            throw Error("Unable to Publish " + file.path + " - the name leaves the site's folder");
        making.insert(file.path);
        plan.manifest[file.path] = {file.bytes.size(), Checksum(file.bytes)};
        std::string blocked;
        if (!WayStaysInside(root, file.path, &blocked)) {
            // The folder in the way is named rather than the file. Going on instead of throwing
            // here lets the error count the other names that are taken.
            foreign.push_back(blocked);
            continue;
        }
        const std::string target = root + file.path;
        switch (StandingAt(target)) {
        case Standing::Missing:
            plan.changed.push_back(&file);
            break;
        case Standing::File: {
            const std::optional<std::string> there = ReadWholeFile(target);
            if (there && *there == file.bytes)
                plan.unchanged.push_back(&file); // the same bytes, whoever wrote them
            else if (old.count(file.path))
                plan.changed.push_back(&file);
            else
                foreign.push_back(file.path);
            break;
        }
        case Standing::Folder:
        case Standing::Other:
            foreign.push_back(file.path);
            break;
        }
    }
    if (!foreign.empty()) {
        // One folder can block several files; once sorted, equal names are neighbours and unique
        // drops the repeats. With three names left the message reads "a (and 2 others)".
        std::sort(foreign.begin(), foreign.end());
        foreign.erase(std::unique(foreign.begin(), foreign.end()), foreign.end());
        std::string names = foreign.front();
        if (foreign.size() > 1)
            names +=
                " (and " + Counted(static_cast<int>(foreign.size()) - 1, "other", "others") + ")";
        throw Error("Unable to Publish to " + folder + " - " + names +
                    " is there and was not written by Publish: move it away or choose another "
                    "folder");
    }

    // What Publish wrote and makes no more goes, unless it was changed since: then it is the
    // user's, and the manifest forgets it.
    for (const auto& [path, entry] : old) {
        // An entry is also left alone when a folder on its way has become a link, since deleting
        // it would reach outside the site.
        if (making.count(path) || !WayStaysInside(root, path, nullptr))
            continue;
        const std::string target = root + path;
        if (StandingAt(target) != Standing::File)
            continue;
        const std::optional<std::string> there = ReadWholeFile(target);
        if (there && there->size() == entry.size && Checksum(*there) == entry.checksum)
            plan.stale.push_back(path);
    }
    // Compared as text, so a manifest with unreadable lines is written anew even when its entries
    // agree.
    plan.manifestChanged = !oldText || *oldText != ManifestText(plan.manifest);
    return plan;
}

std::string ReportText(const SiteReport& report) {
    return Counted(report.changed, "file changed", "files changed") + ", " +
           std::to_string(report.unchanged) + " unchanged, " + std::to_string(report.removed) +
           " removed";
}

SiteReport WriteSite(const SitePlan& plan) {
    const std::string& root = plan.folder;
    SiteReport report;
    report.changed = static_cast<int>(plan.changed.size());
    report.unchanged = static_cast<int>(plan.unchanged.size());
    if (plan.changed.empty() && plan.stale.empty() && !plan.manifestChanged)
        return report;

    // The folders made here, to be taken away again should the writing fail.
    std::vector<std::string> made;
    const auto makeFolder = [&](const std::string& path) {
        if (StandingAt(path) == Standing::Folder)
            return;
        if (::mkdir(path.c_str(), 0777) == 0)
            made.push_back(path);
        else if (errno != EEXIST) // a link to a folder the user gave stands as it is
            throw Error("Unable to make the folder " + path + " - " + std::strerror(errno));
    };
    std::vector<std::unique_ptr<AtomicFile>> temps;
    const auto stage = [&](const std::string& target, std::string_view bytes) {
        try {
            auto file =
                std::make_unique<AtomicFile>(target, std::string(), AtomicFile::TempName::Unique);
            file->Write(bytes);
            file->Finish();
            temps.push_back(std::move(file));
        } catch (const Error& e) {
            throw Error("Unable to write " + target + " - " + e.what());
        }
    };
    try {
        // The folder itself, with the folders above it that are missing.
        for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
             slash = root.find('/', slash + 1))
            makeFolder(root.substr(0, slash));
        for (const SiteFile* file : plan.changed) {
            for (const std::string& folder : FoldersOf(file->path))
                makeFolder(root + folder);
            stage(root + file->path, file->bytes);
        }
        if (plan.manifestChanged)
            stage(root + std::string(ManifestName), ManifestText(plan.manifest));
    } catch (...) {
        temps.clear(); // each removes its temporary
        // Innermost first, because rmdir takes empty folders only; for the same reason the
        // temporaries have to be gone before.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::rmdir(it->c_str());
        throw;
    }

    // Every new file is complete: into place with them, the manifest last, so that a folder left
    // half-way by a crash still lists every file Publish may have written.
    const std::size_t pages = plan.changed.size();
    for (std::size_t i = 0; i < temps.size(); ++i) {
        if (i == pages)
            break;
        temps[i]->Commit();
    }
    for (const std::string& path : plan.stale) {
        if (::unlink((root + path).c_str()) == 0)
            ++report.removed;
        // A folder left empty by the site goes with it; one with anything else in it stays.
        const std::vector<std::string> folders = FoldersOf(path);
        // From the innermost outwards: once a folder stays, those above still hold it and could
        // not be removed either.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            if (::rmdir((root + *it).c_str()) != 0)
                break;
    }
    if (temps.size() > pages)
        temps.back()->Commit();
    std::set<std::string> synced;
    for (const auto& temp : temps)
        if (synced.insert(temp->Target().substr(0, temp->Target().find_last_of('/'))).second)
            SyncFolderOf(temp->Target());
    return report;
}

} // namespace quillory
