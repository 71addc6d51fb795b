#include "ui/dialogs/HelpViewer.h"

#include "platform/Files.h"
#include "qt/Charset.h"
#include "ui/main/WindowColours.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace quillory {

namespace {

const QString WindowTitle = QStringLiteral("Quillory Help");

// The help text. It serves the help document from memory and nothing else, so a link to any
// other file leaves the page as it is.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QWidget* parent, QUrl document, QString html)
        : QTextBrowser(parent), document_(std::move(document)), html_(std::move(html)) {
        setObjectName(QStringLiteral("HelpText"));
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::Follow);
    }

    const QUrl& Document() const { return document_; }

    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::HtmlResource && name.adjusted(QUrl::RemoveFragment) == document_)
            return html_;
        return {};
    }

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        // The text may have been read again: its colours are fitted again (a few pages, and
        // what already fits is left alone).
        QTextBrowser::doSetSource(name, type);
        FitColours();
    }

    void changeEvent(QEvent* event) override {
        QTextBrowser::changeEvent(event);
        // The desktop turned dark or light: the text read again in the file's colours, then
        // made readable if need be, at the same place.
        if (event->type() == QEvent::PaletteChange && IsDarkPalette(palette()) != dark_ &&
            !source().isEmpty()) {
            // The block at the top of the view stays there; asking for its place lays the
            // text out as far as it.
            const int top = cursorForPosition(QPoint(0, 0)).block().blockNumber();
            reload();
            const QTextBlock block = document()->findBlockByNumber(top);
            if (block.isValid())
                verticalScrollBar()->setValue(
                    qRound(document()->documentLayout()->blockBoundingRect(block).top()));
        }
    }

private:
    // The text as the file colours it, made readable on a dark window.
    void FitColours() {
        dark_ = IsDarkPalette(palette());
        if (dark_)
            MakeReadableOnDark();
    }

    // The help file's colours are chosen for a light window: navy headings, light table heads.
    // On a dark one, a text colour too near the background's lightness becomes a light blue
    // and a light cell a dark one, so that the page reads as it does on a light window.
    void MakeReadableOnDark() {
        const int background = palette().color(QPalette::Base).lightness();
        const QColor lightText(0x9A, 0xB8, 0xFF);
        const QColor darkBackground(0x3A, 0x3A, 0x4A);
        const auto tooDark = [&](const QBrush& brush) {
            return brush.style() != Qt::NoBrush &&
                   std::abs(brush.color().lightness() - background) < 128;
        };
        const auto tooLight = [](const QBrush& brush) {
            return brush.style() != Qt::NoBrush && brush.color().lightness() >= 128;
        };
        QSet<QTextTable*> tables;
        QTextCursor cursor(document());
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                QTextCharFormat fitted;
                if (format.hasProperty(QTextFormat::ForegroundBrush) &&
                    tooDark(format.foreground()))
                    fitted.setForeground(lightText);
                if (format.hasProperty(QTextFormat::BackgroundBrush) &&
                    tooLight(format.background()))
                    fitted.setBackground(darkBackground);
                if (fitted.properties().isEmpty())
                    continue;
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(),
                                   QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(fitted);
            }
            if (QTextTable* table = QTextCursor(block).currentTable())
                tables.insert(table);
        }
        for (QTextTable* table : std::as_const(tables))
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextCharFormat format = cell.format();
                    if (!tooLight(format.background()))
                        continue;
                    format.setBackground(darkBackground);
                    cell.setFormat(format);
                }
    }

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
    bool dark_ = false; // whether the text shows in colours made for a dark window
};

QToolButton* FindButton(QWidget* parent, const char* name, const QString& text,
                        const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The help window: the help text, and under it a find bar that Ctrl+F opens. Esc closes the
// find bar, or the window when the bar is closed; Ctrl+W closes the window.
class HelpWindow : public QWidget {
public:
    HelpWindow(QUrl document, QString html) {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(WindowTitle);
        resize(620, 560);
        browser_ = new HelpBrowser(this, std::move(document), std::move(html));

        bar_ = new QWidget(this);
        bar_->setObjectName(QStringLiteral("HelpFindBar"));
        auto* label = new QLabel(QStringLiteral("Find:"), bar_);
        label->setObjectName(QStringLiteral("lblHelpFind"));
        field_ = new QLineEdit(bar_);
        field_->setObjectName(QStringLiteral("txtHelpFind"));
        field_->setClearButtonEnabled(true);
        field_->setPlaceholderText(QStringLiteral("Text in this topic"));
        label->setBuddy(field_);
        field_->installEventFilter(this);
        auto* previous = FindButton(bar_, "btnHelpFindPrevious", QStringLiteral("Previous"),
                                    QStringLiteral("Previous match (Shift+F3)"));
        auto* next = FindButton(bar_, "btnHelpFindNext", QStringLiteral("Next"),
                                QStringLiteral("Next match (F3)"));
        matches_ = new QLabel(bar_);
        matches_->setObjectName(QStringLiteral("lblHelpMatches"));
        matches_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")));
        auto* closeBar = FindButton(bar_, "btnHelpFindClose", QStringLiteral("Close"),
                                    QStringLiteral("Close the find bar (Esc)"));
        auto* row = new QHBoxLayout(bar_);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(4);
        row->addWidget(label);
        row->addWidget(field_, 1);
        row->addWidget(previous);
        row->addWidget(next);
        row->addWidget(matches_);
        row->addWidget(closeBar);
        bar_->hide();

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(browser_, 1);
        layout->addWidget(bar_);
        setFocusProxy(browser_);

        AddShortcut("actHelpFind", QKeySequence::keyBindings(QKeySequence::Find),
                    [this] { OpenFind(); });
        AddShortcut("actHelpFindNext", QKeySequence::keyBindings(QKeySequence::FindNext),
                    [this] { Step(true); });
        AddShortcut("actHelpFindPrevious", QKeySequence::keyBindings(QKeySequence::FindPrevious),
                    [this] { Step(false); });
        AddShortcut("actHelpClose", {QKeySequence(Qt::Key_Escape)}, [this] {
            if (bar_->isVisible())
                CloseFind();
            else
                close();
        });
        // Ctrl+W whatever the desktop's keys for closing a document are.
        QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
            closeKeys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
        AddShortcut("actHelpCloseWindow", closeKeys, [this] { close(); });

        connect(field_, &QLineEdit::textChanged, this, [this] { Search(); });
        connect(previous, &QToolButton::clicked, this, [this] { Step(false); });
        connect(next, &QToolButton::clicked, this, [this] { Step(true); });
        connect(closeBar, &QToolButton::clicked, this, [this] { CloseFind(); });
    }

    HelpBrowser* Browser() const { return browser_; }

protected:
    bool event(QEvent* event) override {
        // Help is read beside the dialog that asked for it, as a help program of its own would be:
        // a modal window that blocks this one becomes its transient parent, which lifts the block.
        if (event->type() == QEvent::WindowBlocked) {
            if (QWindow* modal = QGuiApplication::modalWindow(); modal && windowHandle())
                windowHandle()->setTransientParent(modal);
        }
        return QWidget::event(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Enter in the field goes to the next match, Shift+Enter to the previous one.
        if (watched == field_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                Step(!(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void AddShortcut(const char* name, const QList<QKeySequence>& keys,
                     const std::function<void()>& handler) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    }

    void OpenFind() {
        bar_->show();
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    }

    void CloseFind() {
        bar_->hide();
        browser_->setFocus(Qt::OtherFocusReason);
    }

    // Where a search starts: the match found last while it is in sight, else the top of what
    // the window shows, so that the topic on the screen is searched first.
    QTextCursor Start() const {
        const QTextCursor found = browser_->textCursor();
        if (found.hasSelection() &&
            browser_->viewport()->rect().intersects(browser_->cursorRect(found)))
            return found;
        QTextCursor top = browser_->cursorForPosition(QPoint(0, 0));
        top.movePosition(QTextCursor::StartOfBlock);
        return top;
    }

    // The text changed: the first match from where the reader is.
    void Search() {
        QTextCursor from = Start();
        from.setPosition(from.selectionStart());
        Find(from, {});
    }

    // The next match after the one found, or the previous one before it, round at either end.
    void Step(bool forward) {
        if (!bar_->isVisible()) {
            OpenFind();
            if (field_->text().isEmpty())
                return;
        }
        QTextCursor from = Start();
        if (!forward)
            from.setPosition(from.selectionStart());
        Find(from, forward ? QTextDocument::FindFlags() : QTextDocument::FindBackward);
    }

    void Find(const QTextCursor& from, QTextDocument::FindFlags flags) {
        const QString text = field_->text();
        QTextDocument* document = browser_->document();
        QTextCursor found;
        if (!text.isEmpty()) {
            found = document->find(text, from, flags);
            if (found.isNull()) {
                QTextCursor round(document);
                if (flags & QTextDocument::FindBackward)
                    round.movePosition(QTextCursor::End);
                found = document->find(text, round, flags);
            }
        }
        if (found.isNull()) {
            QTextCursor none = from;
            none.clearSelection();
            browser_->setTextCursor(none);
            matches_->setText(text.isEmpty() ? QString() : QStringLiteral("No matches"));
            return;
        }
        browser_->setTextCursor(found);
        browser_->ensureCursorVisible();
        // Which match it is, of how many: the document is the help file, a few pages long.
        int count = 0, at = 0;
        for (QTextCursor match = document->find(text, 0); !match.isNull();
             match = document->find(text, match)) {
            ++count;
            if (match.selectionStart() == found.selectionStart())
                at = count;
        }
        matches_->setText(QStringLiteral("%1 of %2").arg(at).arg(count));
    }

    HelpBrowser* browser_;
    QWidget* bar_;
    QLineEdit* field_;
    QLabel* matches_;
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

QWidget* HelpViewer::Window() const {
    return window_ && window_->isVisible() ? window_.data() : nullptr;
}

QTextBrowser* HelpViewer::Text() const {
    return Window() ? static_cast<HelpWindow*>(window_.data())->Browser() : nullptr;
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
        window_ = new HelpWindow(QUrl::fromLocalFile(path), FromWindows1252(*bytes));
    }
    auto* window = static_cast<HelpWindow*>(window_.data());
    HelpBrowser* browser = window->Browser();

    // Opened from inside a modal dialog, the window stays usable beside it and in front of it;
    // opened from the main window, it stands on its own.
    window->winId();
    window->windowHandle()->setTransientParent(QGuiApplication::modalWindow());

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
    const bool wasVisible = window->isVisible();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    if (wasVisible)
        window->raise();
    window->activateWindow();
    browser->setFocus(Qt::OtherFocusReason);
}

void HelpViewer::Quit() {
    if (window_)
        window_->close();
    delete window_;
}

} // namespace quillory
