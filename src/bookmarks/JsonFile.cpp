#include "bookmarks/JsonFile.h"

#include "bookmarks/Utf8Text.h"

#include <QByteArray>
#include <QJsonParseError>

#include <vector>

namespace quillory {

namespace {

// A cut keeps the document this many levels deep at most, inside the parser's limit.
constexpr std::size_t MaxCutDepth = 1000;

// The file's bytes before `fault` as a well-formed document: cut at the last place before it
// where every value begun is complete (right after a '{', '[', '}' or ']', or right before a
// ',', outside strings) and at most MaxCutDepth levels deep, and the objects and arrays open
// there closed. Empty when there is no such place. One pass, with the open levels on a stack.
std::string CutBeforeFault(std::string_view file, std::size_t fault) {
    std::string open; // '{' or '[' for each level open, outermost first
    std::size_t cut = 0, cutDepth = 0;
    bool found = false, inString = false;
    const auto mark = [&](std::size_t at) {
        if (open.size() <= MaxCutDepth) {
            cut = at;
            cutDepth = open.size();
            found = true;
        }
    };
    for (std::size_t i = 0; i < fault && i < file.size(); ++i) {
        const char c = file[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            open += c;
            mark(i + 1);
            break;
        case '}':
        case ']':
            if (open.empty())
                return found ? std::string(file.substr(0, cut)) : std::string();
            open.pop_back();
            mark(i + 1);
            break;
        case ',':
            mark(i);
            break;
        default:
            break;
        }
    }
    if (!found)
        return {};
    // Every level open at the cut is still open now: a level closed since then would have
    // marked a later cut no deeper than this one.
    std::string closed(file.substr(0, cut));
    for (std::size_t level = cutDepth; level-- > 0;)
        closed += open[level] == '{' ? '}' : ']';
    return closed;
}

QJsonDocument Parse(std::string_view bytes, QJsonParseError& error) {
    return QJsonDocument::fromJson(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
}

} // namespace

JsonFile ParseJsonFile(std::string_view file) {
    JsonFile read;
    if (file.size() > MaxJsonFileSize) {
        read.incomplete = true;
        read.problem = "The file is too large to be a bookmarks file";
        return read;
    }
    QJsonParseError error;
    read.document = Parse(file, error);
    std::string valid;
    if (error.error == QJsonParseError::IllegalUTF8String) {
        valid = ValidUtf8(file);
        file = valid;
        read.document = Parse(file, error);
    }
    if (error.error == QJsonParseError::NoError)
        return read;

    read.incomplete = true;
    const auto fault = static_cast<std::size_t>(std::max<qsizetype>(error.offset, 0));
    if (error.error == QJsonParseError::DeepNesting)
        read.problem = "The file's folders are nested too deeply: the deepest were left out";
    else if (fault >= file.size())
        read.problem = "The file ends part-way through: it is cut short";
    else
        read.problem = "The file is damaged at byte " + std::to_string(fault) +
                       ": what comes after that was left out";
    const std::string cut = CutBeforeFault(file, fault);
    QJsonParseError again;
    read.document = cut.empty() ? QJsonDocument() : Parse(cut, again);
    return read;
}

std::string JsonText(const QJsonValue& value) {
    return Utf8Of(value.toString());
}

bool JsonDateSet(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString();
        return !text.isEmpty() && text != "0";
    }
    return false;
}

} // namespace quillory
