#pragma once

#include <string>

class QSettings;
class QString;
class QWidget;

namespace quillory {

struct Workspace;

// What the windowed program keeps between runs in the user's settings: the main window's place
// and size, and the links file that was current when it closed.

// The links file that was current, in its bytes; empty when none was kept.
std::string LastLinksFile(const QSettings& settings);

// Puts the window where it was when the program last closed; false (and the window left as it
// is) when nothing usable was kept.
bool RestoreMainWindow(QWidget& window, const QSettings& settings);

// Also keeps the folder the file dialogs start in, when the window is the main window.
void SaveSession(QSettings& settings, const QWidget& window, const Workspace& ws);

// Where the site of a links file is published, remembered per links file (names that differ only
// in letter case are one links file). An empty folder: not published yet.
struct PublishTarget {
    std::string folder; // in the system's bytes
    std::string iconFile;
    bool separateWindow = false;
};
PublishTarget PublishTargetOf(const QSettings& settings, const std::string& name);
void RememberPublishTarget(QSettings& settings, const std::string& name,
                           const PublishTarget& target);
// The folder the main window's file dialogs started in when the program last closed; empty when
// none was kept.
QString LastFileFolder(const QSettings& settings);

// How long Check Links gives each address, in milliseconds: "LinkCheck/timeoutSeconds" of the
// settings (fractions allowed), 10 seconds when it is missing or not a number above 0.
int LinkCheckTimeoutMs(const QSettings& settings);

} // namespace quillory
