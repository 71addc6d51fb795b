#pragma once

#include "model/Prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quillory::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, ending in '/': usable as a program directory.
    const std::string& path() const { return path_; }
    // The path of `name` in the folder.
    std::string File(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path); // empty when missing
// The names in a folder, sorted; empty when the folder is missing.
std::vector<std::string> ListFolder(const std::string& folder);

// Answers questions from a script and records everything it was asked or told.
class ScriptedPrompts : public Prompts {
public:
    std::vector<std::string> log;  // every message and question, in order
    std::deque<Answer> answers;    // for confirm and confirmWithHelp
    std::deque<std::string> texts; // for askText; empty queue gives the initial text back
                                   // (askTextOrCancel: Cancel)

    void Message(const std::string& text) override;
    Answer Confirm(const std::string& question) override;
    Answer ConfirmWithHelp(const std::string& question, int helpContext) override;
    std::string AskText(const std::string& title, const std::string& prompt,
                        const std::string& initial) override;
    std::optional<std::string> AskTextOrCancel(const std::string& title, const std::string& prompt,
                                               const std::string& initial) override;
    void ShowHelp(int helpContext) override;
};

} // namespace quillory::test
