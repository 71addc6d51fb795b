#include "platform/Files.h"

#include "TestSupport.h"

#include "format/Windows1252.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quillory {
namespace {

using test::TempDir;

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

} // namespace
} // namespace quillory
