// quillory-cli as a process: paths given in bytes that are not text; export into a link, a FIFO
// or a device; texts that start with "-" or hold control bytes; and failures that are not the
// program's own (running out of memory), which end it with its message, never a signal.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

using test::ProgramResult;
using test::RunProgram;

// A program directory named in bytes that are not UTF-8, holding the sample and the program.
struct ByteNamedFolder : ::testing::Test {
    TempDir dir;
    const std::string program = dir.path() + "p\xE9/";

    ByteNamedFolder() {
        fs::create_directory(program);
        fs::copy(QUILLORY_SAMPLE_DIR, program, fs::copy_options::recursive);
        fs::copy_file(QUILLORY_CLI, program + "quillory-cli");
    }
};

TEST_F(ByteNamedFolder, IsUsedAsItIsNamedAndNeverReplacedByAnother) {
    // From --program-dir, in both spellings of the option, and as the folder of the program.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--program-dir", program, "list"},
          std::vector<std::string>{"--program-dir=" + program, "list"},
          std::vector<std::string>{"list"}}) {
        const ProgramResult listed = RunProgram(program + "quillory-cli", args);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "Quillory\n");
    }

    const ProgramResult generated =
        RunProgram(QUILLORY_CLI, {"--program-dir", program, "generate"});
    EXPECT_EQ(generated.status, 0) << generated.err;
    EXPECT_TRUE(fs::exists(program + "BookMark Files/Quillory.html"));
    EXPECT_TRUE(fs::exists(program + "Frame Files/Quillory [01].html"));

    const std::string target = dir.path() + "b\xE8.html";
    const ProgramResult exported =
        RunProgram(QUILLORY_CLI, {"--program-dir", program, "export", "Quillory", target});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(ReadBytes(target).find("<DL>"), std::string::npos);
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"b\xE8.html", "p\xE9"}));
}

TEST_F(ByteNamedFolder, TwoPathsThatReadAsTheSameTextAreRefused) {
    // Both bytes read as the same replacement character: which was meant cannot be told.
    const std::string target = dir.path() + "p\xE8";
    const ProgramResult result = RunProgram(
        QUILLORY_CLI, {"--program-dir", dir.path() + "p\xE9", "export", "Quillory", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Another Argument Reads the Same"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(target));
}

// A copy of the sample as the program directory, in a folder of the test's own.
struct SampleFolder : ::testing::Test {
    TempDir dir;
    const std::string program = dir.path() + "prog/";

    SampleFolder() {
        fs::create_directory(program);
        fs::copy(QUILLORY_SAMPLE_DIR, program, fs::copy_options::recursive);
    }

    ProgramResult Run(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"--program-dir", program};
        all.insert(all.end(), args.begin(), args.end());
        // Killed after a while: a hang fails the test instead of holding it up.
        return RunProgram(QUILLORY_CLI, all, {.seconds = 30u});
    }
    // The sample's bookmarks as export writes them into a new regular file.
    std::string Exported() const {
        const std::string file = dir.path() + "plain.html";
        const ProgramResult result = Run({"export", "Quillory", file});
        EXPECT_EQ(result.status, 0) << result.err;
        std::string bytes = ReadBytes(file);
        fs::remove(file);
        EXPECT_NE(bytes.find("<DL>"), std::string::npos);
        return bytes;
    }
};

// Export writes into what stands at its target and never puts a file of its own in its place:
// through a symbolic link into the file it points to, the link staying.
TEST_F(SampleFolder, ExportThroughASymbolicLinkReplacesTheFileItPointsTo) {
    const std::string expected = Exported();
    fs::create_directory(dir.path() + "real");
    const std::string file = dir.path() + "real/bookmarks.html";
    WriteBytes(file, "an older export");
    const std::string link = dir.path() + "link.html";
    fs::create_symlink("real/bookmarks.html", link);

    const ProgramResult result = Run({"export", "Quillory", link});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/bookmarks.html");
    EXPECT_EQ(ReadBytes(file), expected);
    EXPECT_EQ(test::ListFolder(dir.path() + "real"), std::vector<std::string>{"bookmarks.html"});
}

// Into a FIFO that a program reads: the reader gets the bookmarks, and the FIFO stays.
TEST_F(SampleFolder, ExportIntoAFifoWithAReaderHandsItTheBookmarks) {
    const std::string expected = Exported();
    ASSERT_LT(expected.size(), 60000u) << "more than a pipe holds without a reader reading";
    const std::string fifo = dir.path() + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    const ProgramResult result = Run({"export", "Quillory", fifo});
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;)
        got.append(chunk, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Into a FIFO that nothing reads: refused at once with the program's message, the FIFO kept.
TEST_F(SampleFolder, ExportIntoAFifoWithoutAReaderIsRefusedAtOnce) {
    const std::string fifo = dir.path() + "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const ProgramResult result = Run({"export", "Quillory", fifo});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Unable to write to " + fifo + "\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"fifo", "prog"}));
}

// A device is written into and stays a device: made here as a copy of /dev/null and of
// /dev/full, which takes root (as the tests run).
TEST_F(SampleFolder, ExportIntoADeviceWritesThroughItAndKeepsTheNode) {
    const std::string null = dir.path() + "null", full = dir.path() + "full";
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);

    const ProgramResult intoNull = Run({"export", "Quillory", null});
    EXPECT_EQ(intoNull.status, 0) << intoNull.err;
    EXPECT_TRUE(fs::is_character_file(null));
    // A device that takes nothing fails the export with the program's message.
    const ProgramResult intoFull = Run({"export", "Quillory", full});
    EXPECT_EQ(intoFull.status, 1);
    EXPECT_EQ(intoFull.err, "Unable to write to " + full + "\n");
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"full", "null", "prog"}));
}

// find's text is never an option, whatever it starts with; the options around it stay options.
TEST_F(SampleFolder, FindTakesItsTextAsGiven) {
    const std::string dashed = "22\t3\t2\thttps://doc.qt.io/qt-6/qtwidgets-index.html\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"find", "Quillory", "-v"}, ""},
        {{"find", "Quillory", "--version"}, ""},
        {{"find", "Quillory", "--help"}, ""},
        // Nor is it one of the options Qt takes for its own in a program with a window.
        {{"find", "Quillory", "-reverse"}, ""},
        {{"find", "Quillory", "-platform"}, ""},
        {{"find", "Quillory", "-index"}, dashed},
        {{"find", "Quillory", "-INDEX", "--separate-window"}, dashed},
        // The convention of "--" before the arguments still holds.
        {{"find", "Quillory", "--", "-index"}, dashed},
        {{"find", "--", "Quillory", "-index"}, dashed},
        // Options before the text and after a text are options still.
        {{"find", "--layout", "single", "Quillory", "-index"}, dashed},
        {{"find", "Quillory", "qt-6", "--separate-window"}, dashed},
    };
    for (const auto& c : cases) {
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << c.args[2] << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.args[2];
        EXPECT_EQ(result.err, "") << c.args[2];
    }
    // Where a text is missing, an option is an option.
    const ProgramResult version = Run({"find", "-v"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quillory-cli 1.0\n");
}

// A text holding a TAB or another control byte (a hand-edited tree file) is printed with each
// such byte as a blank, so that a line keeps its four columns; the file is not changed.
TEST_F(SampleFolder, ControlBytesInATextArePrintedAsBlanks) {
    const std::string tree = program + "Data Files/Quillory.Dat";
    std::string bytes = ReadBytes(tree);
    ASSERT_TRUE(bytes.starts_with("About\r\n"));
    bytes.replace(0, 5, "About\tthe\x01sample\x1b[1m\x7f");
    WriteBytes(tree, bytes);

    const std::string line = "0\t0\t0\tAbout the sample [1m \n";
    const ProgramResult shown = Run({"show"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(shown.out.starts_with(line)) << shown.out.substr(0, 80);
    const ProgramResult found = Run({"find", "Quillory", "sample"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, line);
    EXPECT_EQ(ReadBytes(tree), bytes);
}

// import --into adds to a links file there is and saves it; --duplicates says what becomes of
// the links it holds already; --dry-run prints the same report and writes nothing.
TEST_F(SampleFolder, ImportIntoAddsToTheLinksFileAsTheReportSays) {
    // The sample's own links, and one more in a category of its own.
    std::string bookmarks = Exported();
    const std::size_t end = bookmarks.rfind("</DL>");
    ASSERT_NE(end, std::string::npos);
    bookmarks.insert(end, "<DT><H3>Imported</H3>\n<DL><p>\n<DT><A HREF=\"https://new.example/\">"
                          "Brand New</A>\n</DL><p>\n");
    const std::string file = dir.path() + "bookmarks.html";
    WriteBytes(file, bookmarks);
    const struct {
        std::vector<std::string> options;
        std::string added; // a line of the report
        std::string found; // find's line of the new link, in its category before the address book
    } cases[] = {
        {{}, "10 links are in the links file already: left out.", "29\t1\t1\tBrand New\n"},
        {{"--duplicates", "skip"},
         "10 links are in the links file already: left out.",
         "29\t1\t1\tBrand New\n"},
        {{"--duplicates=add"},
         "10 links are in the links file already: added all the same.",
         "53\t1\t1\tBrand New\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
        fs::remove_all(program);
        fs::create_directory(program);
        fs::copy(QUILLORY_SAMPLE_DIR, program, fs::copy_options::recursive);
        const test::FolderSnapshot before = test::Snapshot(program);

        std::vector<std::string> args{"import", "Quillory", file, "--into", "--dry-run"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult dry = Run(args);
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_NE(dry.out.find(c.added), std::string::npos) << dry.out;
        EXPECT_EQ(test::Snapshot(program), before) << "a dry run writes nothing";

        std::erase(args, std::string("--dry-run"));
        const ProgramResult done = Run(args);
        EXPECT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(done.out, dry.out) << "the same report before and after";
        EXPECT_EQ(done.err, "");
        const ProgramResult shown = Run({"find", "Quillory", "Brand New"});
        EXPECT_EQ(shown.out, c.found);
        const ProgramResult all = Run({"duplicates", "Quillory"});
        EXPECT_EQ(all.out.empty(), c.added.find("left out") != std::string::npos) << all.out;
    }
}

TEST_F(SampleFolder, ImportRefusesOptionsThatDoNotGoTogether) {
    const std::string file = dir.path() + "bookmarks.html";
    WriteBytes(file, Exported());
    const test::FolderSnapshot before = test::Snapshot(program);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", "Quillory", file, "--into", "--duplicates", "keep"},
         "Cannot import with --duplicates keep - use --duplicates skip or --duplicates add\n"},
        {{"import", "Quillory", file, "--into", "--overwrite"},
         "Cannot import with both --into and --overwrite - --into adds to the links file, "
         "--overwrite replaces it\n"},
        {{"import", "Nothing", file, "--into"}, "Data Files Do Not Exist - Using Default\n"},
        {{"import", "Quillory", program + "Quillory.Cfg", "--into"},
         "No Bookmarks Found in " + program + "Quillory.Cfg - Nothing Imported\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(test::Snapshot(program), before);

    // A dry run of a new links file tells the report and makes nothing.
    const ProgramResult dry = Run({"import", "Fresh", file, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(dry.out.starts_with("Found 10 bookmarks in 6 folders.\n")) << dry.out;
    EXPECT_EQ(test::Snapshot(program), before);
    const ProgramResult made = Run({"import", "Fresh", file});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, dry.out);
}

TEST(CliFailures, RunningOutOfMemoryEndsWithTheProgramsOwnWords) {
    if (test::UnderAddressSanitizer())
        GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
    // A tree file of empty lines, small enough to be read and far too many nodes to hold.
    TempDir dir;
    fs::copy(QUILLORY_SAMPLE_DIR, dir.path(), fs::copy_options::recursive);
    const std::string tree = dir.path() + "Data Files/Quillory.Dat";
    WriteBytes(tree, std::string(std::size_t(200) << 20, '\n'));
    const ProgramResult result = RunProgram(QUILLORY_CLI, {"--program-dir", dir.path(), "show"},
                                            {.memory = rlim_t(1200) << 20});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "Not Enough Memory to Show the Links File\n");
}

// export writes the format its file's extension asks for, or the one --format names; an unknown
// format is told before anything is loaded or written.
TEST_F(SampleFolder, ExportWritesTheFormatItsExtensionOrFormatAsks) {
    const struct {
        std::vector<std::string> args;
        const char* starts;
    } cases[] = {
        {{"b.xbel"}, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {{"b.md"}, "# Bookmarks\n\n## Search Engines\n\n- [DuckDuckGo](https://duckduckgo.com/)"},
        {{"b.html", "--format", "MARKDOWN"}, "# Bookmarks\n"},
        {{"b.md", "--format", "html"}, "<!DOCTYPE NETSCAPE-Bookmark-file-1>"},
        {{"b.txt", "--format", "xbel"}, "<?xml"},
        {{"b.VCF"}, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Lovelace\r\nEMAIL:ada@example.org\r\n"},
        {{"b.html", "--format", "vcard"}, "BEGIN:VCARD\r\n"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.path() + c.args[0];
        std::vector<std::string> args = {"export", "Quillory", file};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(ReadBytes(file).starts_with(c.starts)) << ReadBytes(file);
        fs::remove(file);
    }
    const ProgramResult unknown =
        Run({"export", "Quillory", dir.path() + "b.json", "--format", "json"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err,
              "Unknown format json - use --format html, --format xbel, --format markdown or "
              "--format vcard\n");
    EXPECT_FALSE(fs::exists(dir.path() + "b.json"));
}

} // namespace
} // namespace quillory
