#include "TestSupport.h"
#include "ui/Program.h"

#include "ui/dialogs/HelpViewer.h"
#include "ui/dialogs/ImportPreview.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QtTest>

#include <vector>

using namespace quillory;

// Each access key ("&" in a caption) stands once where it works: among the items of a menu, and
// among the menu bar's titles and the controls of the window that holds them. A repeated key
// only moves the focus between its holders, or, in a menu, picks the first one: Alt+O, L, Enter
// must add a link, not start a link check.

namespace {

QString KeyOf(const QString& caption) {
    return QKeySequence::mnemonic(caption).toString();
}

// The keys of one place, and which captions give each.
class Keys {
public:
    void Add(const QString& caption) {
        const QString key = KeyOf(caption);
        if (key.isEmpty())
            return;
        if (!holders_.contains(key))
            order_ << key;
        holders_[key] << QString(caption).remove('&');
    }
    QStringList Repeats() const {
        QStringList repeats;
        for (const QString& key : order_)
            if (holders_[key].size() > 1)
                repeats << key + " (" + holders_[key].join(", ") + ")";
        return repeats;
    }

private:
    QStringList order_;
    QHash<QString, QStringList> holders_;
};

bool WindowOfItsOwn(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow();
}

// The keys of a window's controls (menus and windows inside it excluded), with the titles of
// its menu bar.
Keys ControlKeys(QWidget* window) {
    Keys keys;
    std::vector<QObject*> stack{window};
    while (!stack.empty()) {
        QObject* object = stack.back();
        stack.pop_back();
        if (auto* bar = qobject_cast<QMenuBar*>(object)) {
            for (QAction* action : bar->actions())
                keys.Add(action->text());
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            keys.Add(button->text());
        else if (auto* label = qobject_cast<QLabel*>(object); label && label->buddy())
            keys.Add(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(object))
            keys.Add(group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(object))
            for (int i = 0; i < tabs->count(); ++i)
                keys.Add(tabs->tabText(i));
        for (QObject* child : object->children())
            if (!WindowOfItsOwn(child))
                stack.push_back(child);
    }
    return keys;
}

Keys MenuKeys(const QMenu* menu) {
    Keys keys;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            keys.Add(action->text());
    return keys;
}

} // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT
private slots:
    void noMenuOrWindowRepeatsAKey();
};

void AccessKeysTest::noMenuOrWindowRepeatsAKey() {
    test::Program p;
    p.ListFiles({"Mine"});
    p.AddLinksFile("Mine", {{0, "About", NodeKind::Category},
                            {0, "Games", NodeKind::Category},
                            {0, "Address Book", NodeKind::AddressBook}});
    test::WriteBytes(p.dir.File("Quillory.hlp"),
                     "<html><body><h2><a name=\"context-5\"></a>Contents</h2></body></html>");
    p.Start();
    QVERIFY(p.prompts.log.empty());

    // The windows made when needed are made here too.
    ImportPreviewForm preview(&p.main());
    std::vector<QWidget*> windows{&p.main()};
    for (QDialog* dialog : p.main().findChildren<QDialog*>())
        windows.push_back(dialog);
    p.app->help().ShowTopic(5);
    QVERIFY(p.app->help().Window());
    windows.push_back(p.app->help().Window()->window());
    QStringList repeats;
    int menus = 0;
    for (QWidget* window : windows) {
        if (const QStringList inWindow = ControlKeys(window).Repeats(); !inWindow.isEmpty())
            repeats << window->objectName() + ": " + inWindow.join("; ");
        for (const QMenu* menu : window->findChildren<QMenu*>()) {
            if (const QStringList inMenu = MenuKeys(menu).Repeats(); !inMenu.isEmpty())
                repeats << menu->objectName() + ": " + inMenu.join("; ");
            ++menus;
        }
    }
    QVERIFY2(repeats.isEmpty(), qPrintable(repeats.join("\n")));
    QVERIFY(menus >= 5); // File, Edit, Options, Help and the tree's popup menu
    p.app->help().Quit();
}

QTEST_MAIN(AccessKeysTest)
#include "AccessKeysTest.moc"
