/*
 * Runs the application on a temporary program folder whose files a test writes beforehand. The
 * order is AddLinksFile and ListFiles, then Start, then the accessors, which reach everything
 * through `app` and so need it to exist. They look up window, view, model and tree anew on each
 * call. Tests name nodes by their text, which Find turns into a node and the model into an index.
 */
#include "ui/Program.h"

#include "TreeHelpers.h"
#include "document/Workspace.h"
#include "platform/Paths.h"
#include "ui/main/MainForm.h"
#include "ui/tree/LinkTreeModel.h"
#include "ui/tree/LinkTreeView.h"

#include <QAbstractItemModelTester>
#include <QAction>

#include <filesystem>
#include <utility>

namespace quillory::test {

void CheckModel(LinkTreeModel* model) {
    // The model is also the tester's parent, so Qt deletes the tester along with it.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                 model);
}

Program::Program() {
    std::filesystem::create_directory(DataFolder(dir.path()));
    // Set before Start creates the application. The variable belongs to the whole process, so a
    // later Program replaces it with its own folder.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.path()));
}

void Program::AddLinksFile(const std::string& name, const std::string& tree,
                           const std::string& ini) {
    WriteBytes(Data(name + ".Dat"), tree);
    WriteBytes(Data(name + ".Ini"), ini);
}

void Program::AddLinksFile(const std::string& name, const std::vector<Row>& rows) {
    std::string tree, ini = "[Images]\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The level becomes leading tabs: a row "Ada" at level 1 is written as a tab, "Ada" and CR
        // LF.
        tree += std::string(static_cast<std::size_t>(rows[i].level), '\t') + rows[i].text + "\r\n";
        // Entries are numbered from 0 by row position, so they must follow the same order as the
        // lines of the tree file.
        ini += "Im" + std::to_string(i) + "=" + std::to_string(KindCode(rows[i].kind)) + "\r\n";
    }
    AddLinksFile(name, tree, ini);
}

void Program::ListFiles(const std::vector<std::string>& names) {
    std::string config = "[LnkFiles]\r\n";
    for (std::size_t k = 0; k < names.size(); ++k)
        config += "n" + std::to_string(k + 1) + "=" + names[k] + "\r\n";
    WriteBytes(dir.path() + "Quillory.Cfg", config);
}

std::string Program::Data(const std::string& file) const {
    return DataFolder(dir.path()) + "/" + file;
}

void Program::Start() {
    // The application gets a pointer to `prompts`. That member is declared before `app`, as are
    // the folders, so all of them outlive the application on destruction.
    app = std::make_unique<Application>(dir.path(), &prompts);
    CheckModel(model());
}

MainForm& Program::main() {
    return app->mainForm();
}
Workspace& Program::ws() {
    return app->workspace();
}
LinkTree& Program::tree() {
    return ws().document.Tree();
}
bool Program::modified() {
    return ws().document.IsModified();
}
LinkTreeView* Program::view() {
    return main().TreeView();
}
LinkTreeModel* Program::model() {
    return view()->linkModel();
}
QAction* Program::action(const char* name) {
    // Gives null when nothing in the main window has that name.
    return find<QAction>(name);
}

LinkNode* Program::node(std::string_view text) {
    return Find(tree(), text);
}
QModelIndex Program::index(std::string_view text) {
    return model()->IndexOf(node(text));
}
QPoint Program::on(std::string_view text) {
    // The point is in the coordinates of the view's viewport, so mouse events for it belong there.
    return view()->visualRect(index(text)).center();
}
void Program::select(std::string_view text) {
    view()->setCurrentIndex(index(text));
}

QString Program::commands() {
    QString out;
    for (const auto& [popup, options] :
         {std::pair{"AddCategory1", "AddCategory2"}, std::pair{"AddLink1", "AddLink2"},
          std::pair{"AddEmailAddress1", "AddEmailAddress2"},
          std::pair{"DeleteItem1", "DeleteItem2"}}) {
        const bool a = action(popup)->isEnabled();
        const bool b = action(options)->isEnabled();
        // Compares the pair first, so a digit appears only where both agree. With the first three
        // pairs enabled and the delete pair disabled the result is "1110".
        out += a != b ? '?' : a ? '1' : '0';
    }
    return out;
}

} // namespace quillory::test
