#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

// A failure of a command. what() is the text shown to the user, word for word; the command
// boundary (a window handler, or quillory-cli) catches it and shows it.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The message for the exception being handled, for a command boundary's catch block: an Error's
// own text; running out of memory as "Not Enough Memory to <doing>"; any other failure as
// "Unable to <doing> - <its text>". `doing` names the command, for example "Save the Links File".
std::string FailureMessage(std::string_view doing);

} // namespace quillory
