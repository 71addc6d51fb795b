#pragma once

#include <QString>

class QObject;
class QValidator;
#include <string>
#include <string_view>

namespace quillory {

// The program's texts are bytes of Windows-1252; Qt's are Unicode. These convert at the boundary.
QString FromProgramText(std::string_view bytes);
// A character the set lacks becomes '?'.
std::string ToProgramText(const QString& text);
// Whether every character of text exists in the program's character set.
bool FitsProgramText(const QString& text);
// A path Qt gave (a file dialog's answer) in the system's bytes. One whose name Qt could not read
// as text cannot be named again: it is refused with Error rather than replaced by another.
std::string ToSystemPath(const QString& path);
// A validator for edit fields that refuses characters the program's character set lacks.
QValidator* NewProgramTextValidator(QObject* parent);

} // namespace quillory
