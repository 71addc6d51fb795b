#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One file of a site: its path inside the site's folder ('/' between folders) and its bytes.
struct SiteFile {
    std::string path;
    std::string bytes;
};

// The list of what Publish wrote into a folder, kept in the folder itself: the path of each file
// with the size and a checksum of the bytes written, so that a file changed since is known.
inline constexpr std::string_view ManifestName = ".quillory-site";

struct ManifestEntry {
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    bool operator==(const ManifestEntry&) const = default;
};
using Manifest = std::map<std::string, ManifestEntry, std::less<>>;

// A checksum of bytes (64-bit FNV-1a): enough to tell a file changed, not meant against forgery.
std::uint64_t Checksum(std::string_view bytes);
// The manifest's text, and the entries read back from it; lines that are not entries, and paths
// that would leave the folder, are passed over.
std::string ManifestText(const Manifest& manifest);
Manifest ReadManifest(std::string_view text);

// A path that stays inside the folder: relative, '/' between non-empty names that are neither "."
// nor "..", no '\', no control byte.
bool PathStaysInside(std::string_view path);

// What bringing a folder up to a site comes to, made before anything is written.
struct SitePlan {
    std::string folder;                     // ends in '/'
    std::vector<const SiteFile*> changed;   // new or with other bytes: to be written
    std::vector<const SiteFile*> unchanged; // the same bytes are there: left alone
    std::vector<std::string> stale;         // written before, made no more: to be removed
    Manifest manifest;                      // what the folder's manifest will say
    bool manifestChanged = false;
};

// Compares the site's files with what the folder holds. Throws Error, with nothing written, when
// the folder cannot hold the site: a file of the site's names that Publish did not write stands
// there (a user's own file is never replaced), or a folder the site needs is something else.
// A file Publish wrote that has been changed since is not stale: it is the user's now.
SitePlan PlanSite(const std::string& folder, const std::vector<SiteFile>& files);

struct SiteReport {
    int changed = 0, unchanged = 0, removed = 0;
};
// "N files changed, M unchanged, K removed".
std::string ReportText(const SiteReport& report);

// Carries the plan out: every changed file and the manifest are first written whole to
// temporaries beside their targets, and only once all are complete are they renamed into place,
// the stale files removed and the manifest replaced. A failure before that removes the
// temporaries and leaves the folder's files as they were; it throws Error with the system's text.
SiteReport WriteSite(const SitePlan& plan);

} // namespace quillory
