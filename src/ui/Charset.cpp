/*
 * Converts between Qt strings and the program's windows-1252 bytes, and turns Qt paths into system
 * ones. Encode is the one test of what fits the set; ToProgramText, FitsProgramText and the
 * validator all rest on it.
 */
#include "ui/Charset.h"

#include "model/Error.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QValidator>
#include <optional>

namespace quillory {

namespace {
constexpr const char* ProgramCharset = "windows-1252";

// Encodes text; nothing when some character is missing from the set.
std::optional<QByteArray> Encode(QStringView text) {
    QStringEncoder encoder(ProgramCharset);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}
} // namespace

QString FromProgramText(std::string_view bytes) {
    QStringDecoder decoder(ProgramCharset);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToProgramText(const QString& text) {
    if (const auto bytes = Encode(text))
        return bytes->toStdString();
    // Some character is missing: go one character (or surrogate pair) at a time.
    std::string result;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so an emoji gives one '?' and not two.
        const qsizetype length =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        const auto bytes = Encode(QStringView(text).mid(i, length));
        result += bytes ? bytes->toStdString() : std::string("?");
        i += length;
    }
    return result;
}

bool FitsProgramText(const QString& text) {
    return Encode(text).has_value();
}

namespace {
class ProgramTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid rather than Intermediate makes a line edit refuse the input at once.
    State validate(QString& input, int&) const override {
        return FitsProgramText(input) ? Acceptable : Invalid;
    }
};
} // namespace

std::string ToSystemPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    // A path must survive encoding and decoding unchanged, or the bytes could name another file.
    // The replacement character is refused separately because it can survive that trip although it
    // usually marks bytes already lost.
    if (path.contains(QChar::ReplacementCharacter) || QFile::decodeName(bytes) != path)
        throw Error("Cannot use the file " + bytes.toStdString() + " - Its Name is Not Valid Text");
    return bytes.toStdString();
}

QValidator* NewProgramTextValidator(QObject* parent) {
    return new ProgramTextValidator(parent);
}

} // namespace quillory
