/*
 * Keeps what outlasts a run in the user's settings: the window's geometry, the current links file,
 * the dialogs' folder and each file's publish target. SaveSession writes the first three together,
 * and separate readers fetch them at start-up or on demand. The link check's timeout is only read
 * here.
 */
#include "ui/main/Session.h"

#include "document/Workspace.h"
#include "model/TextRules.h"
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

// The group of a links file's publish target: its name in hexadecimal, so that no byte of it
// can mean anything to the settings file.
QString PublishGroup(const std::string& name) {
    // Upper-casing first makes names that differ only in case share one target: "ab" and "AB" both
    // give "Publish/4142".
    return "Publish/" + QString::fromLatin1(QByteArray::fromStdString(UpperCase(name)).toHex());
}

} // namespace

// A name with no stored target yields empty paths and separateWindow false, so callers need no
// separate test for a missing group.
PublishTarget PublishTargetOf(const QSettings& settings, const std::string& name) {
    const QString group = PublishGroup(name);
    PublishTarget target;
    target.folder = settings.value(group + "/folder").toByteArray().toStdString();
    target.iconFile = settings.value(group + "/icon").toByteArray().toStdString();
    target.separateWindow = settings.value(group + "/separateWindow", false).toBool();
    return target;
}

void RememberPublishTarget(QSettings& settings, const std::string& name,
                           const PublishTarget& target) {
    const QString group = PublishGroup(name);
    settings.setValue(group + "/folder", QByteArray::fromStdString(target.folder));
    settings.setValue(group + "/icon", QByteArray::fromStdString(target.iconFile));
    settings.setValue(group + "/separateWindow", target.separateWindow);
    settings.sync();
}

std::string LastLinksFile(const QSettings& settings) {
    return settings.value(LastFileKey).toByteArray().toStdString();
}

bool RestoreMainWindow(QWidget& window, const QSettings& settings) {
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    // False when nothing is stored, as on a first run, or when Qt rejects the bytes; the caller
    // can then choose its own size.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

int LinkCheckTimeoutMs(const QSettings& settings) {
    bool number = false;
    double seconds = settings.value(CheckTimeoutKey).toDouble(&number);
    // Written as !(seconds > 0) so that NaN is refused along with zero and negatives. The upper
    // bound keeps the product within int: 3600 gives 3,600,000.
    if (!number || !(seconds > 0) || seconds > LongestCheckTimeout)
        seconds = DefaultCheckTimeout;
    // Fractions count: 2.5 gives 2500, while 0.0005 would truncate to 0 and is raised to 1.
    return std::max(1, static_cast<int>(seconds * 1000));
}

void SaveSession(QSettings& settings, const QWidget& window, const Workspace& ws) {
    settings.setValue(GeometryKey, window.saveGeometry());
    settings.setValue(LastFileKey, QByteArray::fromStdString(ws.files.CurrentName()));
    // Another kind of window has no folder to give, and an empty one leaves the stored folder as
    // it was.
    if (const auto* main = qobject_cast<const MainForm*>(&window);
        main && !main->FileFolder().isEmpty())
        settings.setValue(FileFolderKey, main->FileFolder());
    settings.sync();
}

QString LastFileFolder(const QSettings& settings) {
    return settings.value(FileFolderKey).toString();
}

} // namespace quillory
