#pragma once

#include "TestSupport.h"
#include "TreeHelpers.h"
#include "document/Workspace.h"
#include "model/LinkTree.h"
#include "ui/main/Application.h"
#include "ui/main/MainForm.h"

#include <QModelIndex>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;

namespace quillory {
class LinkTreeModel;
class LinkTreeView;
} // namespace quillory

namespace quillory::test {

// Qt's model tester on the tree model, from now on: it checks the model as it stands, then again
// on every change the model signals, and a model that breaks Qt's rules ends the test program
// with the reason. It goes with the model.
void CheckModel(LinkTreeModel* model);

// A program directory of its own, holding a Data Files folder, with the running program's
// windows on top of it once Start is called. The program's cache folder (XDG_CACHE_HOME, where
// the link check remembers its results) is a folder of its own too, never the user's.
class Program {
public:
    TempDir dir;
    TempDir cacheHome;
    ScriptedPrompts prompts;
    std::unique_ptr<Application> app;

    Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The links file `name` as its tree file and settings file.
    void AddLinksFile(const std::string& name, const std::string& tree, const std::string& ini);
    void AddLinksFile(const std::string& name, const std::vector<Row>& rows);
    // The config file, listing these links files in this order.
    void ListFiles(const std::vector<std::string>& names);
    // The path of `file` in the Data Files folder.
    std::string Data(const std::string& file) const;
    // Starts the program on the folder as it is, the tree model under CheckModel.
    void Start();

    MainForm& main();
    Workspace& ws();
    LinkTree& tree();
    bool modified();
    LinkTreeView* view();
    LinkTreeModel* model();
    template <class T> T* find(const char* name) { return main().findChild<T*>(name); }
    QAction* action(const char* name);

    // The first node with this text in the tree's order; throws when there is none.
    LinkNode* node(std::string_view text);
    QModelIndex index(std::string_view text);
    // The middle of the node's row in the view.
    QPoint on(std::string_view text);
    // Selects the node the way a click in the view does.
    void select(std::string_view text);
    // The same for texts held as C strings or as QStrings.
    LinkNode* node(const char* text) { return node(std::string_view(text)); }
    QModelIndex index(const char* text) { return index(std::string_view(text)); }
    QPoint on(const char* text) { return on(std::string_view(text)); }
    void select(const char* text) { select(std::string_view(text)); }
    LinkNode* node(const QString& text) { return node(text.toStdString()); }
    QModelIndex index(const QString& text) { return index(text.toStdString()); }
    QPoint on(const QString& text) { return on(text.toStdString()); }

    // The four tree commands as four digits (Add Category, Add Link, Add Email Address, Delete
    // Item), 1 for enabled; '?' where the popup item and the Options item disagree.
    QString commands();
};

} // namespace quillory::test
