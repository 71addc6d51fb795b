/*
 * Publishes the sample links file into a temporary folder and checks what is then on disk: file
 * names, bytes, inodes and times. The fixture loads the sample once per test; a test then changes
 * its settings or images in place, publishes again into the same folder and reads the counts of
 * changed, unchanged and removed files. Each expected count therefore depends on the publishes
 * before it in that test. The .quillory-site manifest in the site links one publish to the next.
 * Failed writes are provoked in a child process under a file size limit, and the parent inspects
 * the folder afterwards.
 */
#include "generator/PublishSite.h"

#include "ChildProcess.h"
#include "TestSupport.h"
#include "document/LinksFile.h"
#include "generator/GeneratePages.h"
#include "generator/SiteIcon.h"
#include "model/Error.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ListFolder;
using test::ReadBytes;
using test::ScriptedPrompts;
using test::TempDir;
using test::WriteBytes;
using Names = std::vector<std::string>;

// Comes from the build and must end in a slash, since names are appended to it directly.
const std::string SampleDir = QUILLORY_SAMPLE_DIR;

// Every file under folder, as paths inside it, sorted.
Names SiteListing(const std::string& folder) {
    // The folder must exist, for the iterator throws otherwise. Folders are left out, so an empty
    // one does not show in the listing.
    Names names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    // The order of a directory walk is unspecified, so the names are sorted before they are
    // compared with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The file's identity and time: a file written again, even with the same bytes, has new ones.
std::string Stamp(const std::string& path) {
    struct stat st {};
    // A link is stamped for itself, not for the file it leads to.
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    // The nanoseconds tell two writes within one second apart, and the inode shows a file replaced
    // by a new one under the same name.
    return std::to_string(st.st_ino) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}
// The folder must end in a slash, as name is appended to it without one.
std::map<std::string, std::string> Stamps(const std::string& folder) {
    std::map<std::string, std::string> stamps;
    for (const std::string& name : SiteListing(folder))
        stamps[name] = Stamp(folder + name);
    return stamps;
}

// The sample links file in a program directory of its own, with its Gfx folder.
struct PublishSiteTest : ::testing::Test {
    // Two directories, so that the site published into target never mixes with the pages
    // GeneratePages writes under program.
    TempDir program, target;
    Workspace ws;
    ScriptedPrompts prompts;
    // Ends in a slash and is not created here: a test that puts files in it before the first
    // publish has to make the folder itself.
    std::string site;

    // The data files have to be in place and programDir set before LoadLinksFile, which reads them
    // from there. The fixed font faces keep the machine's own fonts out of the result.
    void SetUp() override {
        fs::create_directories(DataFolder(program.path()));
        for (const char* file : {"Quillory.Dat", "Quillory.Ini"})
            WriteBytes(DataFolder(program.path()) + "/" + file,
                       ReadBytes(SampleDir + "Data Files/" + file));
        // Without the recursive option this copies just the files directly inside Gfx, not
        // subfolders.
        fs::copy(SampleDir + "Gfx", program.File("Gfx"));
        ws.programDir = program.path();
        ws.fontFaces = {"Default", "DejaVu Sans", "DejaVu Serif"};
        LoadLinksFile(ws, prompts, "Quillory");
        site = target.File("site/");
    }
    // A reference into the document, so a value assigned through it is seen by the next Publish.
    PageSettings& Settings() { return ws.document.Settings(); }
    PublishResult Publish(const PublishOptions& options = {}) {
        return PublishSite(ws.programDir, ws.document.Tree(), ws.document.Settings(), "Quillory",
                           site, options);
    }
    // Publishes, as Publish does, and gives the three counts as one line. An Error passes through
    // to the caller.
    std::string Report(const PublishOptions& options = {}) {
        return ReportText(Publish(options).report);
    }
};

// Each reference a page makes (attributes and CSS urls), fragment and query left off; none
// that leads off the page's own site (a scheme, a bare fragment) is kept.
std::set<std::string> References(const std::string& page) {
    // Group 1 holds an attribute's value, group 2 a quoted CSS url. Attribute names match in
    // capitals or in small letters, as the frames pages and the single page write them.
    static const std::regex reference(
        R"re((?:SRC|HREF|BACKGROUND|src|href)="([^"]*)"|url\("([^"]*)"\))re");
    static const std::regex outside(R"(^([A-Za-z][A-Za-z0-9+.-]*:|#))");
    std::set<std::string> found;
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
        // The matched flag, not emptiness, picks the group: an empty attribute yields an empty
        // reference and is not skipped.
        std::string value = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        if (std::regex_search(value, outside))
            continue;
        // "a.html?x=1#top" becomes "a.html". When neither mark is found, substr takes the whole
        // value.
        value = value.substr(0, value.find_first_of("#?"));
        found.insert(value);
    }
    return found;
}

// Every reference of every page of the site names a file inside it.
void ExpectReferencesInside(const std::string& folder) {
    // Links in the temporary folder's own path are resolved here as they are for each reference
    // below; otherwise the two could not be compared.
    const fs::path root = fs::canonical(folder);
    // Counted so that a site without pages does not pass for want of anything to check.
    int pages = 0;
    for (const std::string& name : SiteListing(folder)) {
        if (!name.ends_with(".html"))
            continue;
        ++pages;
        for (const std::string& ref : References(ReadBytes(folder + name))) {
            // A reference is taken from its page's own folder. An absolute one replaces the root
            // altogether and so also ends up outside. The weak form accepts a file that does not
            // exist, which leaves the second expectation to report it.
            const fs::path resolved =
                fs::weakly_canonical(root / fs::path(name).parent_path() / ref);
            const std::string inside = fs::relative(resolved, root).generic_string();
            EXPECT_FALSE(inside.starts_with("..")) << name << " refers outside: " << ref;
            EXPECT_TRUE(fs::is_regular_file(resolved)) << name << " refers to nothing: " << ref;
        }
    }
    EXPECT_GT(pages, 0);
}

// The search goes on after the inserted text, so a replacement that contains from is not replaced
// again. The text searched for must not be empty, or the loop does not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(PublishSiteTest, FramesSiteHoldsItsPagesTheImagesTheyShowAndReferencesOnlyItself) {
    // No setting names this image, so it must not appear in the listing below.
    WriteBytes(program.File("Gfx/unused.gif"), "GIF89a");
    // Two frame pages, index.html, the icon and six images make 10. The manifest is an eleventh
    // file on disk but is not counted.
    EXPECT_EQ(Report(), "10 files changed, 0 unchanged, 0 removed");
    EXPECT_EQ(SiteListing(site),
              (Names{".quillory-site", "Quillory [00].html", "Quillory [01].html", "favicon.ico",
                     "images/addr.gif", "images/back.jpg", "images/cat.gif", "images/gotomail.gif",
                     "images/gotomain.gif", "images/gotomin.gif", "index.html"}));
    ExpectReferencesInside(site);

    // The pages are Generate Page's but for where the images and the frame pages are found.
    prompts.answers = {Prompts::Answer::No};
    // The No answers the separate window question, which matches a publish with default options.
    GeneratePages(ws.programDir, ws.document.Tree(), Settings(), "Quillory", prompts);
    // The site keeps its pages side by side and its images in one folder below them:
    // "../Gfx/back.jpg" becomes "images/back.jpg", and the frame folder's prefix vanishes.
    const auto generated = [&](const std::string& path) {
        return Replaced(Replaced(ReadBytes(program.File(path)), "../Gfx/", "images/"),
                        "../Frame Files/", "");
    };
    EXPECT_EQ(ReadBytes(site + "index.html"), generated("BookMark Files/Quillory.html"));
    EXPECT_EQ(ReadBytes(site + "Quillory [00].html"), generated("Frame Files/Quillory [00].html"));
    EXPECT_EQ(ReadBytes(site + "Quillory [01].html"), generated("Frame Files/Quillory [01].html"));
    EXPECT_EQ(ReadBytes(site + "images/back.jpg"), ReadBytes(program.File("Gfx/back.jpg")));
}

TEST_F(PublishSiteTest, SinglePageSiteIsUtf8WithIconAndDescription) {
    Settings().Layout = PageLayout::Single;
    Publish();
    EXPECT_EQ(SiteListing(site),
              (Names{".quillory-site", "favicon.ico", "images/addr.gif", "images/back.jpg",
                     "images/cat.gif", "images/gotomail.gif", "images/gotomain.gif",
                     "images/gotomin.gif", "index.html"}));
    ExpectReferencesInside(site);
    const std::string page = ReadBytes(site + "index.html");
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("<link rel=\"icon\" href=\"favicon.ico\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"description\" content=\"Links on Search Engines, "
                        "Programming, News\">"),
              std::string::npos);
    // No path to the program's image folder may be left in the page, whatever the attribute or
    // style it stood in.
    EXPECT_EQ(page.find("Gfx"), std::string::npos);
    EXPECT_EQ(ReadBytes(site + "favicon.ico"), ProgramFavicon());
}

TEST_F(PublishSiteTest, AgainWritesNothingAndAChangeOnlyThePagesItTouches) {
    Publish();
    const auto first = Stamps(site);
    // Nothing was changed in between, so even the manifest, which is among the stamps, keeps its
    // inode and time.
    EXPECT_EQ(Report(), "0 files changed, 10 unchanged, 0 removed");
    EXPECT_EQ(Stamps(site), first);

    // A colour of the main links' titles shows in the links frame alone.
    Settings().LnkFrame.MainTC = 0x0000FF;
    EXPECT_EQ(Report(), "1 file changed, 9 unchanged, 0 removed");
    // The manifest is rewritten together with the links frame, though the count above names one
    // file.
    for (const auto& [name, stamp] : Stamps(site))
        if (name == "Quillory [01].html" || name == ".quillory-site")
            EXPECT_NE(stamp, first.at(name)) << name;
        else
            EXPECT_EQ(stamp, first.at(name)) << name;
    EXPECT_NE(ReadBytes(site + "Quillory [01].html").find("#FF0000"), std::string::npos);
}

TEST_F(PublishSiteTest, StaleFilesGoAndTheUsersOwnStay) {
    Publish();
    // The user's files lie in a folder of their own, among the published images and at the top of
    // the site, so each place is covered.
    fs::create_directories(site + "notes");
    WriteBytes(site + "notes/todo.txt", "mine");
    WriteBytes(site + "images/mine.gif", "GIF89a mine");
    WriteBytes(site + "CNAME", "links.example.org\n");

    // The single page needs no frame pages; the address book's image goes with a setting.
    Settings().Layout = PageLayout::Single;
    Settings().CatFrame.ABImg = "";
    // index.html changes; the icon and five images stay; the two frame pages and addr.gif go.
    EXPECT_EQ(Report(), "1 file changed, 6 unchanged, 3 removed");
    EXPECT_EQ(SiteListing(site),
              (Names{".quillory-site", "CNAME", "favicon.ico", "images/back.jpg", "images/cat.gif",
                     "images/gotomail.gif", "images/gotomain.gif", "images/gotomin.gif",
                     "images/mine.gif", "index.html", "notes/todo.txt"}));
    EXPECT_EQ(ReadBytes(site + "images/mine.gif"), "GIF89a mine");

    // A page Publish wrote and the user changed since is the user's: it stays when stale.
    WriteBytes(site + "images/gotomin.gif", "edited by hand");
    Settings().LnkFrame.MinImg = "gotomain.gif";
    // The setting now names an image the site already has, so gotomin.gif is stale. Its bytes are
    // no longer those Publish wrote, so it is neither removed nor counted: the icon and four
    // images are the 5 unchanged.
    EXPECT_EQ(Report(), "1 file changed, 5 unchanged, 0 removed");
    EXPECT_EQ(ReadBytes(site + "images/gotomin.gif"), "edited by hand");
    Settings().LnkFrame.MinImg = "gotomin.gif"; // made again: the user's file is not replaced
    EXPECT_THROW(Publish(), Error);
    EXPECT_EQ(ReadBytes(site + "images/gotomin.gif"), "edited by hand");
}

TEST_F(PublishSiteTest, FilesItDidNotWriteAreNeverReplaced) {
    fs::create_directories(site);
    WriteBytes(site + "index.html", "<p>my old home page</p>");
    const auto before = SiteListing(site);
    // Caught here, not with EXPECT_THROW, because the message has to name the folder, the file in
    // the way and what to do about it.
    try {
        Publish();
        ADD_FAILURE() << "published over the user's index.html";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to Publish to " + site +
                      " - index.html is there and was not written by Publish: move it away or "
                      "choose another folder");
    }
    // The refusal leaves no manifest, image or page behind.
    EXPECT_EQ(SiteListing(site), before);
    EXPECT_EQ(ReadBytes(site + "index.html"), "<p>my old home page</p>");

    // The same bytes as the site's are taken as they are, written by whoever.
    fs::remove(site + "index.html");
    Publish();
    TempDir other;
    const std::string copy = other.File("copy/");
    fs::copy(site, copy, fs::copy_options::recursive);
    // Without its manifest the copy holds no record of what Publish wrote there, so equal bytes
    // are all it can go by.
    fs::remove(copy + ".quillory-site");
    EXPECT_EQ(
        ReportText(PublishSite(ws.programDir, ws.document.Tree(), Settings(), "Quillory", copy, {})
                       .report),
        "0 files changed, 10 unchanged, 0 removed");

    // The folder itself may be a link the user made to it.
    fs::create_directory_symlink(fs::path(site).parent_path(), other.File("link"));
    // The link is given without a trailing slash, so this also covers a folder name that lacks
    // one.
    EXPECT_EQ(ReportText(PublishSite(ws.programDir, ws.document.Tree(), Settings(), "Quillory",
                                     other.File("link"), {})
                             .report),
              "0 files changed, 10 unchanged, 0 removed");

    // Nor does a link or a file where the site needs a folder lead anything out of it.
    TempDir elsewhere;
    // First "images" is a link to a folder elsewhere, then an ordinary file. Both are refused
    // before a page or a manifest is left in the site.
    for (const bool link : {true, false}) {
        const std::string folder = other.File(link ? "linked/" : "blocked/");
        fs::create_directories(folder);
        if (link)
            fs::create_directory_symlink(elsewhere.path(), folder + "images");
        else
            WriteBytes(folder + "images", "a file");
        EXPECT_THROW(
            PublishSite(ws.programDir, ws.document.Tree(), Settings(), "Quillory", folder, {}),
            Error);
        EXPECT_EQ(ListFolder(folder), Names{"images"});
    }
    EXPECT_TRUE(ListFolder(elsewhere.path()).empty());
}

TEST_F(PublishSiteTest, AFailedWriteLeavesThePreviousSiteWhole) {
    Publish();
    const auto before = Stamps(site);
    // Kept besides the stamps, so that the contents themselves are compared as well as the files'
    // identity.
    std::map<std::string, std::string> bytes;
    for (const std::string& name : SiteListing(site))
        bytes[name] = ReadBytes(site + name);

    // Everything changes, and the links frame is too large to be written.
    Settings().CatFrame.BGCol = 0x00FF00;
    Settings().LnkFrame.BGCol = 0x00FF00;
    Settings().CatFrame.Width = "25";
    // The limit of 4096 bytes holds in the child alone, while the folder on disk is shared. An
    // exception cannot cross to the parent, so its message is returned as text.
    const std::string result = test::RunInChild({.fileSize = 4096}, [&] {
        try {
            return ReportText(Publish().report);
        } catch (const Error& e) {
            return std::string(e.what());
        }
    });
    EXPECT_EQ(result, "Unable to write " + site + "Quillory [01].html - File too large");
    // Equal inodes and times show that even the files small enough to be written were not put in
    // place.
    EXPECT_EQ(Stamps(site), before);
    for (const auto& [name, content] : bytes)
        EXPECT_EQ(ReadBytes(site + name), content) << name;

    // A folder that cannot be made leaves nothing behind either.
    WriteBytes(target.File("file"), "x");
    // "file" is an ordinary file, so no folder can be made beneath it.
    EXPECT_THROW(PublishSite(ws.programDir, ws.document.Tree(), Settings(), "Quillory",
                             target.File("file/site/"), {}),
                 Error);
    EXPECT_EQ(ListFolder(target.path()), (Names{"file", "site"}));
}

// A full disk at every file of a Publish that changes them all: each time the site stays exactly
// as it was, no temporary left; with room for the largest file, the new site is whole.
TEST_F(PublishSiteTest, EveryWriteThatFailsLeavesTheSiteAsItWas) {
    Publish();
    const test::FolderSnapshot before = test::Snapshot(site);
    Settings().Layout = PageLayout::Single;
    // The address book now shares an image with another setting, so addr.gif becomes stale and
    // gotomail.gif is still one file.
    Settings().CatFrame.ABImg = "gotomail.gif";
    // The image, larger than the page, is written after it: a failure there finds the page done.
    WriteBytes(program.File("Gfx/back.jpg"), std::string(60000, 'j'));
    // Built for the sizes of the files the publishes below would write.
    const SiteDraft draft =
        MakeSite(ws.programDir, ws.document.Tree(), Settings(), "Quillory", {}, {});
    std::set<rlim_t> limits;
    // One byte too few for this file. Files of equal size share a limit, and the subtraction
    // relies on no file being empty.
    for (const SiteFile& file : draft.files)
        limits.insert(file.bytes.size() - 1);
    int failures = 0;
    // Every limit is below the size of the changed back.jpg, so each run must fail somewhere. At
    // 59999 the page fits and the image does not.
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        const std::string result = test::RunInChild({.fileSize = limit}, [&] {
            try {
                return ReportText(Publish().report);
            } catch (const Error& e) {
                return std::string(e.what());
            }
        });
        EXPECT_TRUE(result.starts_with("Unable to write ") && result.ends_with("File too large"))
            << result;
        EXPECT_EQ(test::Snapshot(site), before);
        ++failures;
    }
    // Ensures that the loop ran with several different limits.
    EXPECT_GE(failures, 4);
    const auto largest = static_cast<rlim_t>(*limits.rbegin() + 1);
    // 60000 bytes are just enough for back.jpg. It and index.html change, the icon and four images
    // stay, and the two frame pages and addr.gif go.
    EXPECT_EQ(test::RunInChild({.fileSize = largest}, [&] { return ReportText(Publish().report); }),
              "2 files changed, 5 unchanged, 3 removed");
    EXPECT_EQ(ReadBytes(site + "images/back.jpg"), std::string(60000, 'j'));
}

TEST_F(PublishSiteTest, ManifestNamingPathsOutsideRemovesNothingThere) {
    Publish();
    TempDir outside;
    WriteBytes(outside.File("victim.txt"), "keep");
    std::string manifest = ReadBytes(site + ".quillory-site");
    // The path climbs out of the site with "..", while the second line added below is absolute, so
    // both ways of leaving are tried.
    const std::string victim = fs::relative(outside.File("victim.txt"), site).generic_string();
    const Manifest read = ReadManifest(manifest);
    manifest += "cbf29ce484222325 4 " + victim + "\n" + "cbf29ce484222325 4 /etc/hostname\n";
    WriteBytes(site + ".quillory-site", manifest);
    // Entries that lead outside are dropped on reading, so the publish that follows has nothing to
    // remove there.
    EXPECT_EQ(ReadManifest(manifest), read);
    Publish();
    EXPECT_EQ(ReadBytes(outside.File("victim.txt")), "keep");

    // Refused are an empty path, an empty, "." or ".." part, a backslash, a leading slash and a
    // line break, which would split a manifest line.
    for (const char* path : {"", "a//b", "../x", "a/../b", "./a", "a\\b", "/abs", "a\nb"})
        EXPECT_FALSE(PathStaysInside(path)) << path;
    // Two dots count just as a whole part of the path, so "..hidden" is an ordinary name.
    for (const char* path : {"index.html", "images/sub/a b.gif", "..hidden", "Quillory [00].html"})
        EXPECT_TRUE(PathStaysInside(path)) << path;
}

TEST_F(PublishSiteTest, ImagesMissingAreToldAndNamesLeavingGfxRefused) {
    Settings().CatFrame.ABImg = "none-such.gif";
    const PublishResult result = Publish();
    // A missing image is reported and does not stop the publish: the other 9 files are written.
    EXPECT_EQ(result.missingImages, Names{"none-such.gif"});
    EXPECT_EQ(PublishedMessage(result),
              "Published: 9 files changed, 0 unchanged, 0 removed. Not found in the Gfx folder, "
              "so missing from the site: none-such.gif");

    WriteBytes(target.File("secret.gif"), "secret");
    // Unlike a missing image, a name that climbs out of Gfx makes the publish fail and leaves the
    // site's listing as it was.
    Settings().CatFrame.ABImg = "../../" + fs::path(target.File("secret.gif")).filename().string();
    const auto before = SiteListing(site);
    EXPECT_THROW(Publish(), Error);
    EXPECT_EQ(SiteListing(site), before);
}

TEST_F(PublishSiteTest, TheIconIsTheProgramsOrOneTheUserPicks) {
    // Hides the fixture's program directory: in this test the name stands for the icon's bytes.
    const std::string program = ProgramFavicon();
    // An ICO has a 6-byte header and 16 bytes for each image. This stops the test before the
    // indexing below could run past the end.
    ASSERT_GE(program.size(), 6u + 3 * 16);
    // The length is given because the text contains null bytes. The last two bytes are the number
    // of images, low byte first.
    EXPECT_EQ(program.substr(0, 6), std::string("\0\0\1\0\3\0", 6));
    // The first byte of an entry is the width, and the entries begin at 6, 22 and 38.
    EXPECT_EQ(program[6], 16);
    EXPECT_EQ(program[22], 32);
    EXPECT_EQ(program[38], 48);

    // A PNG goes inside an ICO; an ICO stays as it is; anything else is refused.
    const std::string png = ReadBytes(SampleDir + "../packaging/quillory-256.png");
    WriteBytes(target.File("mine.png"), png);
    Publish({.iconFile = target.File("mine.png")});
    const std::string ico = ReadBytes(site + "favicon.ico");
    EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    EXPECT_EQ(ico[6], 0); // 256 pixels
    // The header and a single entry take 6 + 16 = 22 bytes; the PNG follows unaltered.
    EXPECT_EQ(ico.substr(22), png);
    WriteBytes(target.File("mine.ico"), program);
    EXPECT_EQ(Report({.iconFile = target.File("mine.ico")}),
              "1 file changed, 9 unchanged, 0 removed");
    EXPECT_EQ(ReadBytes(site + "favicon.ico"), program);
    WriteBytes(target.File("mine.txt"), "not an icon");
    EXPECT_THROW(Publish({.iconFile = target.File("mine.txt")}), Error);
    EXPECT_THROW(Publish({.iconFile = target.File("none.png")}), Error);
    // Neither refused icon disturbed the one published last.
    EXPECT_EQ(ReadBytes(site + "favicon.ico"), program);
}

} // namespace
} // namespace quillory
