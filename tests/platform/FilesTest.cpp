#include "platform/Files.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include "format/Windows1252.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The three ways of reading a file give the same bytes; ReadFileInLines hands them over in
// pieces that each end a line, the last one excepted.
void ExpectReadAlike(const std::string& path, const std::string& expected,
                     bool incomingToo = true) {
    const auto whole = ReadWholeFile(path);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == expected) << "whole read differs, size " << whole->size();

    if (incomingToo) {
        IncomingFile file;
        file.Read(path);
        const IncomingFile::Arrival in = file.Arrived(expected.size());
        ASSERT_TRUE(in.ended && file.Found());
        EXPECT_TRUE(in.bytes == expected) << "bytes differ";
    }

    std::string joined;
    int unended = 0;
    ASSERT_TRUE(ReadFileInLines(path, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        if (piece.back() != '\n')
            ++unended;
        joined += piece;
    }));
    EXPECT_TRUE(joined == expected) << "pieces differ, size " << joined.size();
    EXPECT_EQ(unended, !expected.empty() && expected.back() != '\n' ? 1 : 0);
}

TEST(ReadFile, AnyLengthAndLineLayoutReadsWhole) {
    // Around the sizes where the line reader's buffer is full or has to grow.
    constexpr std::size_t Piece = std::size_t{1} << 18;
    const std::vector<std::string> contents = {
        "",
        "x",
        "\n",
        "\n\n\n",
        "one\r\ntwo\r\nno end \xE9",
        std::string(200, 'a') + "\n" + std::string(150, 'b'), // the open end longer than half
        std::string(Piece - 1, 'c'),
        std::string(Piece, 'd'),
        std::string(Piece + 1, 'e'),
        std::string(Piece - 1, 'f') + "\n" + std::string(3 * Piece, 'g') + "\nend",
    };
    TempDir dir;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.File("file" + std::to_string(i));
        std::ofstream(path, std::ios::binary) << contents[i];
        ExpectReadAlike(path, contents[i]);
    }
}

TEST(ReadFile, AFileLargerThanWhenOpenedIsReadToItsEnd) {
    // These are regular files of size 0 whose bytes are made as they are read: each reader finds
    // more than the size it opened the file at, the environment as one long line.
    for (const std::string path : {"/proc/self/cmdline", "/proc/self/environ"}) {
        SCOPED_TRACE(path);
        const auto whole = ReadWholeFile(path);
        ASSERT_TRUE(whole);
        ASSERT_FALSE(whole->empty());
        ExpectReadAlike(path, *whole, false);
        // Bytes that others may use while they come in are read to the size the file had when
        // opened, into room that never moves.
        IncomingFile file;
        file.Read(path);
        EXPECT_TRUE(file.Found());
        EXPECT_TRUE(file.Arrived(0).bytes.empty());
    }
}

// What WriteUserFile did, in a child of its own that a hang or a signal cannot take the test
// runner with: "written", or the message it threw.
std::string WriteOutcome(const std::string& path, const std::string& bytes) {
    return test::RunInChild({.seconds = 10u}, [&] {
        try {
            WriteUserFile(path, bytes, "Unable to write to " + path);
            return std::string("written");
        } catch (const Error& e) {
            return std::string(e.what());
        }
    });
}

TEST(WriteUserFile, ReplacesARegularFileWholeAndKeepsItsMode) {
    TempDir dir;
    const std::string file = dir.File("bookmarks.html");
    EXPECT_EQ(WriteOutcome(file, "new"), "written");
    EXPECT_EQ(ReadBytes(file), "new");
    WriteBytes(file, "an older export, longer than the new one");
    ::chmod(file.c_str(), 0640);
    EXPECT_EQ(WriteOutcome(file, "newer"), "written");
    EXPECT_EQ(ReadBytes(file), "newer");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"bookmarks.html"});
}

TEST(WriteUserFile, FollowsSymbolicLinksToTheFileTheyEndAt) {
    TempDir dir;
    fs::create_directories(dir.File("a/b"));
    const std::string file = dir.File("a/b/real.html");
    WriteBytes(file, "old");
    // A relative link to an absolute one to the file; every link stays as it was.
    fs::create_symlink(file, dir.File("a/absolute"));
    fs::create_symlink("a/absolute", dir.File("relative"));
    EXPECT_EQ(WriteOutcome(dir.File("relative"), "through two links"), "written");
    EXPECT_EQ(ReadBytes(file), "through two links");
    EXPECT_EQ(fs::read_symlink(dir.File("relative")), "a/absolute");
    EXPECT_EQ(fs::read_symlink(dir.File("a/absolute")), file);
    EXPECT_EQ(test::ListFolder(dir.File("a/b")), std::vector<std::string>{"real.html"});

    // A link to nothing yet: the file it names is made.
    fs::create_symlink("b/made.html", dir.File("a/dangling"));
    EXPECT_EQ(WriteOutcome(dir.File("a/dangling"), "made"), "written");
    EXPECT_TRUE(fs::is_symlink(dir.File("a/dangling")));
    EXPECT_EQ(ReadBytes(dir.File("a/b/made.html")), "made");
}

TEST(WriteUserFile, RefusesWhatCannotBeWrittenIntoAndLeavesItAsItWas) {
    TempDir dir;
    fs::create_directory(dir.File("folder"));
    fs::create_symlink("loop2", dir.File("loop1"));
    fs::create_symlink("loop1", dir.File("loop2"));
    const std::vector<std::string> refused = {
        dir.File("folder"),         // a folder
        dir.File("loop1"),          // links that go round
        dir.File("missing/x.html"), // a folder that is not there
    };
    for (const std::string& path : refused)
        EXPECT_EQ(WriteOutcome(path, "bytes"), "Unable to write to " + path);
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"folder", "loop1", "loop2"}));

    // A block device (a RAM disk's node, which takes root to make) is refused before it is opened.
    const std::string block = dir.File("block");
    if (::mknod(block.c_str(), S_IFBLK | 0600, ::makedev(1, 250)) == 0) {
        EXPECT_EQ(WriteOutcome(block, "bytes"), "Unable to write to " + block);
        EXPECT_TRUE(fs::is_block_file(block));
    }
}

TEST(WriteUserFile, WritesIntoAFifoOnlyWhileAProgramReadsIt) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Nobody reads: refused at once (the child's ten seconds would end a wait).
    EXPECT_EQ(WriteOutcome(fifo, "bytes"), "Unable to write to " + fifo);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A reader that takes all: it gets every byte, more than a pipe holds at once.
    const std::string bytes(std::size_t(1) << 20, 'x');
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string got;
    std::atomic<bool> done = false;
    std::thread reading([&] {
        ::fcntl(reader, F_SETFL, 0);
        char chunk[65536];
        // Until the writer has come and gone: while none has the FIFO open, a read finds its end.
        for (;;) {
            const ssize_t n = ::read(reader, chunk, sizeof chunk);
            if (n > 0)
                got.append(chunk, static_cast<std::size_t>(n));
            else if (n < 0 || !got.empty() || done)
                break;
            else
                ::usleep(1000);
        }
    });
    EXPECT_EQ(WriteOutcome(fifo, bytes), "written");
    done = true;
    reading.join();
    ::close(reader);
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(WriteUserFile, AReaderThatGoesAwayFailsTheWriteWithoutEndingTheProgram) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string outcome = test::RunInChild({.seconds = 10u}, [&] {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // It goes away while the writer waits for it to make room.
        std::thread leaving([reader] {
            ::usleep(200000);
            ::close(reader);
        });
        std::string result;
        try {
            WriteUserFile(fifo, std::string(std::size_t(4) << 20, 'x'), "Unable to write");
            result = "written";
        } catch (const Error& e) {
            result = e.what();
        }
        leaving.join();
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1)
            result += ", SIGPIPE left pending";
        return result;
    });
    EXPECT_EQ(outcome, "Unable to write");
}

TEST(WriteUserFile, WritesIntoACharacterDeviceAndKeepsTheNode) {
    TempDir dir;
    const std::string null = dir.File("null"), full = dir.File("full");
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    EXPECT_EQ(WriteOutcome(null, "bytes"), "written");
    EXPECT_TRUE(fs::is_character_file(null));
    // Through a link too, which stays.
    fs::create_symlink("null", dir.File("link"));
    EXPECT_EQ(WriteOutcome(dir.File("link"), "bytes"), "written");
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    // A device that takes nothing fails the write.
    EXPECT_EQ(WriteOutcome(full, "bytes"), "Unable to write to " + full);
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"full", "link", "null"}));
}

} // namespace
} // namespace quillory
