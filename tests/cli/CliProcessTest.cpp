// quillory-cli as a process: paths given in bytes that are not text, and failures that are not
// the program's own (running out of memory) end it with its message, never a signal.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/resource.h>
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

} // namespace
} // namespace quillory
