#include "ui/dialogs/HelpViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

using quillory::HelpViewer;

namespace {

const std::string DataDir = QUILLORY_DATA_DIR;

// The first text fragment that carries the anchor name.
std::optional<QTextFragment> AnchorFragment(const QTextDocument& document, const QString& name) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return it.fragment();
    return std::nullopt;
}

// Every link of the document, in document order, with the fragment that shows it.
std::vector<std::pair<QString, QTextFragment>> Links(const QTextDocument& document) {
    std::vector<std::pair<QString, QTextFragment>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                links.emplace_back(href, it.fragment());
    return links;
}

// Top of the line that shows the fragment's first character, in document coordinates.
qreal LineTop(const QTextDocument& document, const QTextFragment& fragment) {
    const QTextBlock block = document.findBlock(fragment.position());
    // Asking for the block's rectangle lays the document out as far as the block.
    const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
    const QTextLine line =
        block.layout()->lineForTextPosition(fragment.position() - block.position());
    return line.isValid() ? blockTop + line.y() : -1e9;
}

// Fails unless the topic's anchor line stands at the top of the view, or as near to it as the
// scroll range allows, and within the view.
void VerifyTopicInView(QTextBrowser* window, const QString& anchor) {
    const auto fragment = AnchorFragment(*window->document(), anchor);
    QVERIFY2(fragment, qPrintable(anchor));
    const QScrollBar* bar = window->verticalScrollBar();
    const qreal top = LineTop(*window->document(), *fragment) - bar->value();
    QVERIFY2(top >= -1 && top < window->viewport()->height() - 20, qPrintable(anchor));
    if (bar->value() < bar->maximum())
        QVERIFY2(top <= 1, qPrintable(anchor));
}

int HelpWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QStringLiteral("HelpWindow");
    return count;
}

void Click(QTextBrowser* window, const QTextFragment& fragment) {
    QTextCursor cursor(window->document());
    cursor.setPosition(fragment.position() + 1);
    window->setTextCursor(cursor);
    window->ensureCursorVisible();
    QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, window->cursorRect(cursor).center());
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A help file of two topics, the second starting a screen further down, with "apple" once in the
// first and three times in the second.
QByteArray TwoTopics() {
    QByteArray html = "<html><body><h1><a name=\"context-5\"></a>Contents</h1><p>apple zero</p>";
    for (int i = 0; i < 80; ++i)
        html += "<p>filler</p>";
    html += "<h1><a name=\"context-70\"></a>Add Link</h1><p>Apple one</p><p>apple two</p>"
            "<p>an APPLE three</p>";
    for (int i = 0; i < 80; ++i)
        html += "<p>filler</p>";
    return html + "</body></html>";
}

// The text of the paragraph that holds the selected match, or "" when nothing is selected.
QString FoundIn(QTextBrowser* text) {
    const QTextCursor found = text->textCursor();
    return found.hasSelection() ? found.block().text() : QString();
}

// How many table cells and runs of text of the document have a background at least this light.
int LightBackgrounds(const QTextDocument& document, int lightness) {
    const auto light = [&](const QBrush& brush) {
        return brush.style() != Qt::NoBrush && brush.color().lightness() >= lightness;
    };
    QSet<QTextTable*> tables;
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextTable* table = QTextCursor(block).currentTable())
            tables.insert(table);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += light(it.fragment().charFormat().background());
    }
    for (QTextTable* table : std::as_const(tables))
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column)
                count += light(table->cellAt(row, column).format().background());
    return count;
}

void Press(HelpViewer& viewer, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(viewer.Window()->windowHandle(), Qt::Key(key), modifiers);
}

// A viewer that must not report anything.
HelpViewer QuietViewer(const std::string& programDir) {
    return HelpViewer(programDir, [](const QString& message) { QFAIL(qPrintable(message)); });
}

} // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT

public slots:
    void Opened(const QUrl& url) { opened_.append(url); }

private slots:
    void cleanup() { QCOMPARE(HelpWindowCount(), 0); }

    void everyContextOfTheProgramHasItsTopic_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Help Topics") << 5 << "Quillory Help";
        QTest::newRow("Add Category") << 60 << "Add Category";
        QTest::newRow("Add Link") << 70 << "Add Link";
        QTest::newRow("Add to Address Book") << 80 << "Add to Address Book";
        QTest::newRow("separate window question") << 180 << "Opening Links in a Separate Window";
    }
    void everyContextOfTheProgramHasItsTopic() {
        QFETCH(int, context);
        QFETCH(QString, heading);
        HelpViewer viewer = QuietViewer(DataDir);
        // Start elsewhere, so that reaching the topic takes a scroll.
        viewer.ShowTopic(context == 180 ? 5 : 180);
        viewer.ShowTopic(context);

        QTextBrowser* window = viewer.Text();
        QVERIFY(window);
        QCOMPARE(viewer.Window()->windowTitle(), QStringLiteral("Quillory Help"));
        const QString anchor = HelpViewer::TopicAnchor(context);
        const auto fragment = AnchorFragment(*window->document(), anchor);
        QVERIFY(fragment);
        QCOMPARE(window->document()->findBlock(fragment->position()).text().trimmed(), heading);
        VerifyTopicInView(window, anchor);
    }

    void everyLinkOfTheHelpFileReachesATopic() {
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(5);
        const QTextDocument& document = *viewer.Text()->document();
        const auto links = Links(document);
        QVERIFY(!links.empty());
        for (const auto& [href, fragment] : links) {
            QVERIFY2(href.startsWith(u'#'), qPrintable(href));
            QVERIFY2(AnchorFragment(document, href.mid(1)), qPrintable(href));
        }
    }

    void clickingALinkShowsItsTopic() {
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(5);
        QTextBrowser* window = viewer.Text();
        for (const auto& [href, fragment] : Links(*window->document())) {
            if (href != QStringLiteral("#context-70"))
                continue;
            Click(window, fragment);
            VerifyTopicInView(window, QStringLiteral("context-70"));
            // Alt+Left goes back to the contents, and no further.
            QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
            VerifyTopicInView(window, QStringLiteral("context-5"));
            QVERIFY(!window->isBackwardAvailable());
            return;
        }
        QFAIL("the contents have no link to the Add Link topic");
    }

    void oneWindowIsReusedUntilQuit() {
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(5);
        QPointer<QWidget> first = viewer.Window();
        viewer.ShowTopic(80);
        QCOMPARE(viewer.Window(), first.data());
        QCOMPARE(HelpWindowCount(), 1);

        // Closed by the user, it comes back as it was.
        first->close();
        QVERIFY(!viewer.Window());
        QVERIFY(!viewer.Text());
        viewer.ShowTopic(60);
        QCOMPARE(viewer.Window(), first.data());
        VerifyTopicInView(viewer.Text(), QStringLiteral("context-60"));

        viewer.Quit();
        QVERIFY(!viewer.Window());
        QVERIFY(!first);
        viewer.Quit();
    }

    void aContextWithoutTopicShowsTheContents() {
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(180);
        viewer.ShowTopic(999);
        QCOMPARE(viewer.Text()->verticalScrollBar()->value(), 0);
    }

    void anUnreadableHelpFileIsReported_data() {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("missing") << false;
        QTest::newRow("a folder of that name") << true;
    }
    void anUnreadableHelpFileIsReported() {
        QFETCH(bool, folderInItsPlace);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (folderInItsPlace)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Quillory.hlp")));
        QStringList messages;
        HelpViewer viewer((dir.path() + u'/').toStdString(),
                          [&](const QString& message) { messages.append(message); });

        viewer.ShowTopic(70);
        viewer.ShowTopic(5);

        const QString path = dir.path() + QStringLiteral("/Quillory.hlp");
        QCOMPARE(messages, QStringList(2, HelpViewer::CannotOpenMessage(path)));
        QVERIFY(messages.front().contains(path));
        QVERIFY(!viewer.Window());
        QCOMPARE(HelpWindowCount(), 0);
    }

    void textIsReadAsWindows1252() {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("Quillory.hlp")),
                  "<html><body><h1><a name=\"context-5\"></a>Caf\xe9 \x80 \x96</h1></body></html>");
        HelpViewer viewer = QuietViewer((dir.path() + u'/').toStdString());
        viewer.ShowTopic(5);
        QCOMPARE(viewer.Text()->document()->toPlainText(),
                 QStringLiteral("Caf\u00e9 \u20ac \u2013"));
    }

    void otherLinksLeaveThePage_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opensBrowser");
        QTest::newRow("web page") << "https://example.org/page" << true;
        QTest::newRow("plain web page") << "http://example.org/" << true;
        QTest::newRow("other file") << "other.html#context-5" << false;
        QTest::newRow("absolute file") << "file:///etc/hostname" << false;
        QTest::newRow("mail") << "mailto:someone@example.org" << false;
    }
    void otherLinksLeaveThePage() {
        QFETCH(QString, href);
        QFETCH(bool, opensBrowser);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("Quillory.hlp")),
                  "<html><body><h1><a name=\"context-5\"></a>Links</h1><p><a href=\"" +
                      href.toLatin1() + "\">elsewhere</a></p></body></html>");
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Opened");
        opened_.clear();
        HelpViewer viewer = QuietViewer((dir.path() + u'/').toStdString());
        viewer.ShowTopic(5);
        QTextBrowser* window = viewer.Text();
        const QUrl source = window->source();

        Click(window, Links(*window->document()).at(0).second);

        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(opened_, opensBrowser ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
        QCOMPARE(window->source(), source);
        QCOMPARE(window->document()->toPlainText(), QStringLiteral("Links\nelsewhere"));
    }

    // A dialog's Help button opens the help while the dialog is modal; the help must still take
    // the keyboard and mouse, whether it was opened from the dialog or was open before it.
    void helpTakesInputBesideAModalDialog_data() {
        QTest::addColumn<bool>("openedBeforeTheDialog");
        QTest::newRow("opened from the dialog") << false;
        QTest::newRow("open before the dialog") << true;
    }
    void helpTakesInputBesideAModalDialog() {
        QFETCH(bool, openedBeforeTheDialog);
        HelpViewer viewer = QuietViewer(DataDir);
        if (openedBeforeTheDialog)
            viewer.ShowTopic(5);
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (!openedBeforeTheDialog)
            viewer.ShowTopic(5);
        QTextBrowser* window = viewer.Text();
        QVERIFY(window->verticalScrollBar()->value() < window->verticalScrollBar()->maximum());

        QTest::keyClick(viewer.Window()->windowHandle(), Qt::Key_End);

        QVERIFY(window->verticalScrollBar()->maximum() > 0);
        QCOMPARE(window->verticalScrollBar()->value(), window->verticalScrollBar()->maximum());
        viewer.Quit();
    }

    // Esc and Ctrl+W close the window as in any other help window; with the find bar open, Esc
    // closes the bar first.
    void escAndCtrlWClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }
    void escAndCtrlWClose() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(70);
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        Press(viewer, key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!viewer.Window());

        // Opened again, it shows the topic asked for; the find bar stays closed.
        viewer.ShowTopic(60);
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        VerifyTopicInView(viewer.Text(), QStringLiteral("context-60"));
        auto* bar = viewer.Window()->findChild<QWidget*>("HelpFindBar");
        QVERIFY(bar && !bar->isVisible());
        Press(viewer, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        Press(viewer, key, Qt::KeyboardModifiers(modifiers));
        if (key == Qt::Key_Escape) {
            QVERIFY(viewer.Window());
            QVERIFY(!bar->isVisible());
            QVERIFY(viewer.Text()->hasFocus());
            Press(viewer, key);
        }
        QVERIFY(!viewer.Window());
    }

    // Ctrl+F opens a find field; what is typed is found from the topic shown on, F3 and Enter go
    // to the next match, Shift+F3 and Shift+Enter to the previous one, round at either end.
    void ctrlFFindsTextFromTheTopicShown() {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("Quillory.hlp")), TwoTopics());
        HelpViewer viewer = QuietViewer((dir.path() + u'/').toStdString());
        viewer.ShowTopic(70);
        QVERIFY(QTest::qWaitForWindowActive(viewer.Window()));
        QTextBrowser* text = viewer.Text();
        VerifyTopicInView(text, QStringLiteral("context-70"));

        Press(viewer, Qt::Key_F, Qt::ControlModifier);
        auto* field = viewer.Window()->findChild<QLineEdit*>("txtHelpFind");
        auto* count = viewer.Window()->findChild<QLabel*>("lblHelpMatches");
        QVERIFY(field && count);
        QVERIFY(field->isVisible());
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, "apple");
        // Letter case aside, the first match in the topic shown, not the one above it.
        QCOMPARE(FoundIn(text), QStringLiteral("Apple one"));
        QCOMPARE(text->textCursor().selectedText(), QStringLiteral("Apple"));
        QCOMPARE(count->text(), QStringLiteral("2 of 4"));

        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            const char* paragraph;
        } steps[] = {
            {Qt::Key_F3, {}, "apple two"},
            {Qt::Key_Return, {}, "an APPLE three"},
            {Qt::Key_F3, {}, "apple zero"},                    // round to the start
            {Qt::Key_F3, Qt::ShiftModifier, "an APPLE three"}, // and back round the end
            {Qt::Key_Return, Qt::ShiftModifier, "apple two"},
        };
        for (const auto& step : steps) {
            Press(viewer, step.key, step.modifiers);
            QCOMPARE(FoundIn(text), QString::fromLatin1(step.paragraph));
            const QRect found = text->cursorRect(text->textCursor());
            QVERIFY(text->viewport()->rect().contains(found.center()));
        }
        QCOMPARE(count->text(), QStringLiteral("3 of 4"));

        // Typing on keeps the match while it still fits; a text not in the file says so.
        QTest::keyClicks(field, " t");
        QCOMPARE(FoundIn(text), QStringLiteral("apple two"));
        QCOMPARE(count->text(), QStringLiteral("1 of 2"));
        QTest::keyClicks(field, "x");
        QCOMPARE(FoundIn(text), QString());
        QCOMPARE(count->text(), QStringLiteral("No matches"));
        Press(viewer, Qt::Key_F3);
        QCOMPARE(count->text(), QStringLiteral("No matches"));

        // Ctrl+F again selects what was typed, for a new search.
        text->setFocus();
        Press(viewer, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), field->text());
        viewer.Quit();
    }

    // The help file's navy headings are drawn for a light window; on a dark one they take a
    // colour that reads there, whether the window opens on a dark desktop or the desktop turns
    // dark while it is open, and back again.
    void headingsReadOnADarkPalette_data() {
        QTest::addColumn<bool>("openedDark");
        QTest::newRow("opened on a dark desktop") << true;
        QTest::newRow("desktop turned dark") << false;
    }
    void headingsReadOnADarkPalette() {
        QFETCH(bool, openedDark);
        const QPalette light = QApplication::palette();
        QPalette dark(QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, Qt::white);
        const auto setPalette = [](const QPalette& palette) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
        };
        const auto heading = [](HelpViewer& viewer) {
            const QTextDocument& document = *viewer.Text()->document();
            const auto anchor = AnchorFragment(document, HelpViewer::TopicAnchor(70));
            const QTextBlock block = document.findBlock(anchor->position());
            return (--block.end()).fragment().charFormat().foreground().color();
        };
        const auto contrast = [](QColor a, QColor b) {
            const auto luminance = [](QColor c) {
                const auto channel = [](double v) {
                    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                       0.0722 * channel(c.blueF());
            };
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };

        if (openedDark)
            setPalette(dark);
        HelpViewer viewer = QuietViewer(DataDir);
        viewer.ShowTopic(70);
        if (!openedDark) {
            QCOMPARE(heading(viewer), QColor(0x00, 0x00, 0x80));
            QVERIFY(LightBackgrounds(*viewer.Text()->document(), 128) > 0);
            setPalette(dark);
        }
        const QColor shown = heading(viewer);
        QVERIFY2(contrast(shown, dark.color(QPalette::Base)) >= 4.5, qPrintable(shown.name()));
        // Still the topic in sight; the table heads dark as well.
        VerifyTopicInView(viewer.Text(), HelpViewer::TopicAnchor(70));
        QCOMPARE(LightBackgrounds(*viewer.Text()->document(), 128), 0);

        setPalette(light);
        QCOMPARE(heading(viewer), QColor(0x00, 0x00, 0x80));
        QVERIFY(LightBackgrounds(*viewer.Text()->document(), 128) > 0);
        VerifyTopicInView(viewer.Text(), HelpViewer::TopicAnchor(70));
        viewer.Quit();
    }

private:
    QList<QUrl> opened_;
};

QTEST_MAIN(HelpViewerTest)
#include "HelpViewerTest.moc"
