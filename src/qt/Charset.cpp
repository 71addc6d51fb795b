/*
 * Converts between the program's UTF-8 bytes, Windows-1252 bytes and Qt strings, counts characters
 * as users see them, and gives Qt paths back as system bytes. Windows-1252 passes through UTF-8 in
 * both directions.
 */
#include "qt/Charset.h"

#include "format/Windows1252.h"
#include "model/Error.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace quillory {

namespace {

QByteArrayView View(std::string_view bytes) {
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(View(bytes));
    return !decoder.hasError();
}

class VisibleLengthValidator : public QValidator {
public:
    VisibleLengthValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        return VisibleLength(input) <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

} // namespace

QString FromProgramText(std::string_view bytes) {
    return QString::fromUtf8(View(bytes));
}

std::string ToProgramText(const QString& text) {
    return text.toStdString();
}

std::string EditedProgramText(const QString& edited, std::string_view stored) {
    // A stored lone byte 0xE9 shows as U+FFFD; if the edit still shows that, 0xE9 is returned, not
    // the three bytes of U+FFFD.
    if (edited == FromProgramText(stored))
        return std::string(stored);
    return ToProgramText(edited);
}

QString FromMessageText(std::string_view bytes) {
    return IsUtf8(bytes) ? FromProgramText(bytes) : FromWindows1252(bytes);
}

QString FromWindows1252(std::string_view bytes) {
    return FromProgramText(Windows1252ToUtf8(bytes));
}

std::string ToWindows1252(const QString& text) {
    // A character the set lacks becomes '?'.
    std::string bytes;
    AppendWindows1252(bytes, ToProgramText(text), true);
    return bytes;
}

int VisibleLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the last boundary: "e" plus U+0301 gives 2, then
    // -1, so the count is 1; empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QValidator* NewVisibleLengthValidator(int limit, QObject* parent) {
    // A parent, when given, deletes the validator.
    return new VisibleLengthValidator(limit, parent);
}

std::string ToSystemPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    // U+FFFD needs its own test, because in a UTF-8 locale it survives encoding and decoding
    // unchanged.
    if (path.contains(QChar::ReplacementCharacter) || QFile::decodeName(bytes) != path)
        throw Error("Cannot use the file " + bytes.toStdString() + " - Its Name is Not Valid Text");
    return bytes.toStdString();
}

} // namespace quillory
