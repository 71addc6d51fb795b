#include "generator/PageOut.h"

#include "generator/HtmlText.h"
#include "model/TextRules.h"

#include <algorithm>

namespace quillory {

void PageOut::Line(std::initializer_list<Part> parts) {
    // Room for the longest the line can become, so that its parts are copied straight in.
    std::size_t most = 2;
    for (const Part& part : parts)
        most += part.escape == Part::Escape::None ? part.text.size()
                                                  : part.text.size() * EscapedByteMost;
    if (capacity_ - used_ < most) {
        Flush();
        capacity_ = std::max(capacity_, most);
    }
    if (page_.size() - used_ < most)
        page_.resize(std::min(capacity_, std::max({FirstSize, 2 * page_.size(), used_ + most})));
    char* at = page_.data() + used_;
    for (const Part& part : parts) {
        switch (part.escape) {
        case Part::Escape::None:
            at = std::copy(part.text.begin(), part.text.end(), at);
            break;
        case Part::Escape::Html:
            at = CopyHtmlEscaped(at, part.text);
            break;
        case Part::Escape::Attribute:
            at = CopyAttributeValue(at, part.text);
            break;
        }
    }
    *at++ = '\r';
    *at++ = '\n';
    used_ = static_cast<std::size_t>(at - page_.data());
    if (used_ >= FlushSize)
        Flush();
}

void PageOut::Flush() {
    if (used_ == 0)
        return;
    const std::string_view lines(page_.data(), used_);
    // Encoded a piece at a time: a character never spans the end of a line, where a piece
    // ends, so the bytes are those the whole page would get.
    Write(*BytesInCharset(lines, charset_, encoded_, true));
    used_ = 0;
}

} // namespace quillory
