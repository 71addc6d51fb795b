#include "ui/dialogs/HelpViewer.h"

#include "platform/Files.h"
#include "qt/Charset.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <optional>
#include <string>

namespace quillory {

namespace {

const QString WindowTitle = QStringLiteral("Quillory Help");

// The help window. It serves the help document from memory and nothing else, so a link to any
// other file leaves the page as it is.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QUrl document, QString html)
        : document_(std::move(document)), html_(std::move(html)) {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(WindowTitle);
        setOpenLinks(false);
        resize(620, 560);
        connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::Follow);
    }

    const QUrl& Document() const { return document_; }

    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::HtmlResource && name.adjusted(QUrl::RemoveFragment) == document_)
            return html_;
        return {};
    }

protected:
    bool event(QEvent* event) override {
        // Help is read beside the dialog that asked for it, as a help program of its own would be:
        // a modal window that blocks this one becomes its transient parent, which lifts the block.
        if (event->type() == QEvent::WindowBlocked) {
            if (QWindow* modal = QGuiApplication::modalWindow(); modal && windowHandle())
                windowHandle()->setTransientParent(modal);
        }
        return QTextBrowser::event(event);
    }

private:
    void Follow(const QUrl& link) {
        const QUrl target = source().resolved(link);
        if (target.adjusted(QUrl::RemoveFragment) == document_)
            setSource(target, QTextDocument::HtmlResource);
        else if (target.scheme() == QLatin1String("http") ||
                 target.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(target);
    }

    QUrl document_;
    QString html_;
};

bool HasAnchor(const QTextDocument& document, const QString& name) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
    return false;
}

void ShowWarning(const QString& message) {
    QMessageBox::warning(QApplication::activeWindow(), WindowTitle, message);
}

} // namespace

HelpViewer::HelpViewer(std::string programDir, ErrorReport report)
    : programDir_(std::move(programDir)), report_(report ? std::move(report) : ShowWarning) {}

HelpViewer::~HelpViewer() {
    Quit();
}

QString HelpViewer::HelpFilePath() const {
    return QFile::decodeName(QByteArray::fromStdString(programDir_)) +
           QStringLiteral("Quillory.hlp");
}

QString HelpViewer::TopicAnchor(int context) {
    return QStringLiteral("context-%1").arg(context);
}

QString HelpViewer::CannotOpenMessage(const QString& path) {
    return QStringLiteral("Cannot open the help file %1").arg(path);
}

QTextBrowser* HelpViewer::Window() const {
    return window_ && window_->isVisible() ? window_.data() : nullptr;
}

void HelpViewer::ShowTopic(int context) {
    if (!window_) {
        const QString path = HelpFilePath();
        // Read by the folder's own bytes, which Qt's text form of the path may not name.
        std::optional<std::string> bytes;
        try {
            bytes = ReadWholeFile(programDir_ + "Quillory.hlp");
        } catch (const std::exception&) {
        }
        if (!bytes) {
            report_(CannotOpenMessage(path));
            return;
        }
        window_ = new HelpBrowser(QUrl::fromLocalFile(path), FromWindows1252(*bytes));
    }
    auto* browser = static_cast<HelpBrowser*>(window_.data());

    // Opened from inside a modal dialog, the window stays usable beside it and in front of it;
    // opened from the main window, it stands on its own.
    browser->winId();
    browser->windowHandle()->setTransientParent(QGuiApplication::modalWindow());

    // A new window loads the file first, to find out which topics it has; its way back starts at
    // the topic it opens on.
    const bool fresh = browser->source().isEmpty();
    QUrl target = browser->Document();
    if (fresh)
        browser->setSource(target, QTextDocument::HtmlResource);
    const QString anchor = TopicAnchor(context);
    if (HasAnchor(*browser->document(), anchor))
        target.setFragment(anchor);
    browser->setSource(target, QTextDocument::HtmlResource);
    if (!target.hasFragment())
        browser->verticalScrollBar()->setValue(0);
    if (fresh)
        browser->clearHistory();

    // A window that is being shown comes up in front by itself; one already open is raised.
    const bool wasVisible = browser->isVisible();
    browser->setWindowState(browser->windowState() & ~Qt::WindowMinimized);
    browser->show();
    if (wasVisible)
        browser->raise();
    browser->activateWindow();
}

void HelpViewer::Quit() {
    if (window_)
        window_->close();
    delete window_;
}

} // namespace quillory
