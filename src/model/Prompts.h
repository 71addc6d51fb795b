#pragma once

#include <optional>
#include <string>

namespace quillory {

// The one way the rules talk to the user. The windowed program answers with message boxes and
// input boxes; tests answer from a script.
class Prompts {
public:
    enum class Answer { Yes, No };

    virtual ~Prompts() = default;

    // A notice with an OK button.
    virtual void Message(const std::string& text) = 0;
    // A question with Yes and No (title "Confirm"); closing the box counts as No.
    virtual Answer Confirm(const std::string& question) = 0;
    // A question with Yes, No and Help; Help shows the help topic and leaves the question open.
    virtual Answer ConfirmWithHelp(const std::string& question, int helpContext) = 0;
    // The name dialog: OK gives the typed text, Cancel gives `initial` back.
    virtual std::string AskText(const std::string& title, const std::string& prompt,
                                const std::string& initial) = 0;
    // The same dialog, where Cancel is told apart: nothing for Cancel. Where the answerer cannot
    // tell, it is AskText's answer.
    virtual std::optional<std::string> AskTextOrCancel(const std::string& title,
                                                       const std::string& prompt,
                                                       const std::string& initial) {
        return AskText(title, prompt, initial);
    }
    virtual void ShowHelp(int helpContext) = 0;
    // A command failed: its message, in the platform's error box where there is one.
    virtual void ShowError(const std::string& text) { Message(text); }
};

} // namespace quillory
