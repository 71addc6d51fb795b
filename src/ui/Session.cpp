#include "ui/Session.h"

#include "storage/Workspace.h"

#include <QByteArray>
#include <QSettings>
#include <QWidget>

namespace quillory {

namespace {

constexpr auto GeometryKey = "MainWindow/geometry";
// Kept as bytes: a name is the links file's own bytes, in whichever character set it has.
constexpr auto LastFileKey = "LinksFiles/current";

} // namespace

std::string LastLinksFile(const QSettings& settings) {
    return settings.value(LastFileKey).toByteArray().toStdString();
}

bool RestoreMainWindow(QWidget& window, const QSettings& settings) {
    const QByteArray geometry = settings.value(GeometryKey).toByteArray();
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void SaveSession(QSettings& settings, const QWidget& window, const Workspace& ws) {
    settings.setValue(GeometryKey, window.saveGeometry());
    settings.setValue(LastFileKey, QByteArray::fromStdString(ws.files.CurrentName()));
    settings.sync();
}

} // namespace quillory
