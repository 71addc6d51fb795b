#include "TestSupport.h"
#include "ui/Program.h"

#include "ui/dialogs/HelpViewer.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"

#include <QAction>
#include <QDialog>
#include <QHash>
#include <QTabBar>
#include <QTextBrowser>
#include <QtTest>

#include <vector>

using namespace quillory;

// Every widget and action carries one of the program's names as its object name, each name once
// in its window: the main window with its menus and panels, and each dialog, which is a window of
// its own (the same name may stand in two dialogs, as a name does in two forms).

namespace {

// Whether the name is one Qt gives the parts it builds inside its own widgets (a scroll area's
// viewport, a tab bar's scroll buttons), which are not the program's.
bool QtsOwnName(const QObject* object) {
    const QString name = object->objectName();
    if (name.startsWith("qt_") || name.startsWith("_q_"))
        return true;
    return qobject_cast<const QTabBar*>(object->parent()) &&
           (name == "ScrollLeftButton" || name == "ScrollRightButton");
}

// A window inside another one: a dialog the main window holds, say. Menus and other popups are
// part of the window that holds them.
bool WindowOfItsOwn(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && widget->windowType() != Qt::Popup;
}

// The program's names given to more than one widget or action of the window, each once, with the
// number of times it is given.
QStringList RepeatedNames(QWidget* window) {
    QHash<QString, int> uses;
    QStringList order;
    std::vector<QObject*> stack{window};
    while (!stack.empty()) {
        QObject* object = stack.back();
        stack.pop_back();
        const QString name = object->objectName();
        if ((object->isWidgetType() || qobject_cast<QAction*>(object)) && !name.isEmpty() &&
            !QtsOwnName(object) && uses[name]++ == 0)
            order << name;
        for (QObject* child : object->children())
            if (!WindowOfItsOwn(child))
                stack.push_back(child);
    }
    QStringList repeated;
    for (const QString& name : order)
        if (uses[name] > 1)
            repeated << QString("%1 (%2 times)").arg(name).arg(uses[name]);
    return repeated;
}

} // namespace

class ObjectNamesTest : public QObject {
    Q_OBJECT
private slots:
    void noWindowRepeatsAName();
};

void ObjectNamesTest::noWindowRepeatsAName() {
    test::Program p;
    p.ListFiles({"Mine"});
    p.AddLinksFile("Mine", {{0, "About", NodeKind::Category},
                            {0, "Games", NodeKind::Category},
                            {0, "Address Book", NodeKind::AddressBook}});
    test::WriteBytes(p.dir.File("Quillory.hlp"),
                     "<html><body><h2><a name=\"context-5\"></a>Contents</h2></body></html>");
    p.Start();
    QVERIFY(p.prompts.log.empty());

    // The main window and every dialog it holds, each shown as the tests show them; then the
    // help window.
    std::vector<QWidget*> windows{&p.main()};
    for (QDialog* dialog : p.main().findChildren<QDialog*>())
        windows.push_back(dialog);
    QVERIFY(windows.size() >= 7); // Page Setup, the three Add dialogs, About, the duplicates
    p.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.main()));
    for (QWidget* window : windows) {
        const bool shown = window->isVisible();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QStringList repeated = RepeatedNames(window);
        QVERIFY2(repeated.isEmpty(),
                 qPrintable(window->objectName() + " repeats " + repeated.join(", ")));
        if (!shown)
            window->hide();
    }
    p.app->help().ShowTopic(5);
    QWidget* help = p.app->help().Window();
    QVERIFY(help);
    const QStringList repeated = RepeatedNames(help);
    QVERIFY2(repeated.isEmpty(), qPrintable("The help window repeats " + repeated.join(", ")));
    p.app->help().Quit();
}

QTEST_MAIN(ObjectNamesTest)
#include "ObjectNamesTest.moc"
