#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillory {

// Where a page goes, line by line. Each line is built in full, then written with CR LF.
class PageOut {
public:
    virtual ~PageOut() = default;

    void Line(std::initializer_list<std::string_view> parts) {
        line_.clear();
        for (std::string_view part : parts)
            line_ += part;
        line_ += "\r\n";
        Write(line_);
    }

protected:
    virtual void Write(std::string_view bytes) = 0;

private:
    std::string line_;
};

// A page held in memory.
class StringPageOut : public PageOut {
public:
    std::string text;

protected:
    void Write(std::string_view bytes) override { text += bytes; }
};

} // namespace quillory
