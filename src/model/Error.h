#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

// A failure of a command. what() is the text shown to the user, word for word; the command
// boundary (a window handler, or quillory-cli) catches it and shows it.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quillory
