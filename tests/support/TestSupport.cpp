/*
 * Gives tests a throwaway folder, byte-for-byte file access and prompts that need no user. Each
 * scripted question is logged first and then takes the front of a queue, one queue for
 * confirmations and one for typed texts, with a fixed fallback once the queue is empty. Messages
 * and help requests are only logged.
 */
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace quillory::test {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
    // mkdtemp creates the folder and writes its real name over the X's in place, so it needs the
    // string's own writable buffer.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also ends here, because writing to it leaves the stream
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open equals the end iterator at once, which gives the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void ScriptedPrompts::Message(const std::string& text) {
    log.push_back("message: " + text);
}

Prompts::Answer ScriptedPrompts::Confirm(const std::string& question) {
    log.push_back("confirm: " + question);
    if (answers.empty())
        return Answer::No;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

Prompts::Answer ScriptedPrompts::ConfirmWithHelp(const std::string& question, int) {
    // The log line and the answer queue are those of Confirm, so the help number leaves no trace
    // in the log.
    return Confirm(question);
}

std::string ScriptedPrompts::AskText(const std::string& title, const std::string& prompt,
                                     const std::string& initial) {
    log.push_back("ask: " + title + ": " + prompt);
    if (texts.empty())
        return initial;
    std::string text = texts.front();
    texts.pop_front();
    return text;
}

std::optional<std::string> ScriptedPrompts::AskTextOrCancel(const std::string& title,
                                                            const std::string& prompt,
                                                            const std::string&) {
    // Logs the same line as AskText and draws on the same queue; only the empty queue is treated
    // differently.
    log.push_back("ask: " + title + ": " + prompt);
    if (texts.empty())
        return std::nullopt;
    std::string text = texts.front();
    texts.pop_front();
    return text;
}

void ScriptedPrompts::ShowHelp(int helpContext) {
    log.push_back("help: " + std::to_string(helpContext));
}

} // namespace quillory::test
