#pragma once

#include <QString>

class QObject;
class QValidator;
#include <string>
#include <string_view>

namespace quillory {

// The program's texts are UTF-8 bytes; Qt's are Unicode. These convert at the boundary. Bytes that
// are not UTF-8 (kept from a file as they were) show as the replacement character.
QString FromProgramText(std::string_view bytes);
std::string ToProgramText(const QString& text);
// The bytes an edited text takes: the stored ones when the edit shows exactly what they show (so
// that bytes which are not UTF-8 stay as they are until the text is really changed), else the
// edit's own.
std::string EditedProgramText(const QString& edited, std::string_view stored);

// Messages, which quote texts and paths: UTF-8 when they are, else read as Windows-1252 (a line of
// a Windows-1252 file quoted before its texts were read).
QString FromMessageText(std::string_view bytes);

// Names in the file list, and the help file, are Windows-1252 bytes.
QString FromWindows1252(std::string_view bytes);
std::string ToWindows1252(const QString& text);

// How many characters a text has as the user sees them: a base with its combining marks, or an
// emoji of several code points, is one.
int VisibleLength(const QString& text);
// A validator for edit fields that refuses an edit bringing the text past `limit` characters as
// VisibleLength counts them.
QValidator* NewVisibleLengthValidator(int limit, QObject* parent);

// A path Qt gave (a file dialog's answer) in the system's bytes. One whose name Qt could not read
// as text cannot be named again: it is refused with Error rather than replaced by another.
std::string ToSystemPath(const QString& path);

} // namespace quillory
