#include "ui/main/Session.h"

#include "document/Workspace.h"
#include "ui/main/MainForm.h"

#include <QByteArray>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace quillory {

namespace {

constexpr auto GeometryKey = "MainWindow/geometry";
// Kept as bytes: a name is the links file's own bytes, in whichever character set it has.
constexpr auto LastFileKey = "LinksFiles/current";
constexpr auto FileFolderKey = "Files/folder";
constexpr auto CheckTimeoutKey = "LinkCheck/timeoutSeconds";
constexpr double DefaultCheckTimeout = 10;
constexpr double LongestCheckTimeout = 3600;

} // namespace

std::string LastLinksFile(const QSettings& settings) {
    return settings.value(LastFileKey).toByteArray().toStdString();
}

bool RestoreMainWindow(QWidget& window, const QSettings& settings) {
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

int LinkCheckTimeoutMs(const QSettings& settings) {
    bool number = false;
    double seconds = settings.value(CheckTimeoutKey).toDouble(&number);
    if (!number || !(seconds > 0) || seconds > LongestCheckTimeout)
        seconds = DefaultCheckTimeout;
    return std::max(1, static_cast<int>(seconds * 1000));
}

void SaveSession(QSettings& settings, const QWidget& window, const Workspace& ws) {
    settings.setValue(GeometryKey, window.saveGeometry());
    settings.setValue(LastFileKey, QByteArray::fromStdString(ws.files.CurrentName()));
    if (const auto* main = qobject_cast<const MainForm*>(&window);
        main && !main->FileFolder().isEmpty())
        settings.setValue(FileFolderKey, main->FileFolder());
    settings.sync();
}

QString LastFileFolder(const QSettings& settings) {
    return settings.value(FileFolderKey).toString();
}

} // namespace quillory
