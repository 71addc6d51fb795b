#pragma once

#include "document/Workspace.h"
#include "ui/dialogs/HelpViewer.h"

#include <memory>
#include <string>

namespace quillory {

class AboutForm;
class AddCategoryForm;
class AddEmailForm;
class AddLinkForm;
class HtmlSettingsForm;
class MainForm;
class Prompts;

// Where the program starts from.
struct StartUp {
    std::string installDir; // the help file; ends in '/'
    std::string dataDir;    // the user's files; ends in '/'
    std::string reopenName; // the links file to open in place of the list's first, when listed
};

// The program's windows and what they share, created in the start-up order: the main window
// (which empties the tree), the page settings dialog (which fills its font lists and runs the
// start-up load), then the other windows, all hidden until Show.
class Application {
public:
    // prompts is how the windows ask the user; with none, the platform's message boxes.
    explicit Application(StartUp startUp, Prompts* prompts = nullptr);
    // A program directory that is its own install and holds the user's files too.
    explicit Application(const std::string& programDir, Prompts* prompts = nullptr)
        : Application(StartUp{programDir, programDir, {}}, prompts) {}
    ~Application();

    void Show();

    Workspace& workspace() { return ws_; }
    HelpViewer& help() { return help_; }
    MainForm& mainForm() { return *mainForm_; }
    HtmlSettingsForm& settingsForm() { return *settingsForm_; }
    AboutForm& aboutForm() { return *aboutForm_; }
    AddLinkForm& linkForm() { return *linkForm_; }
    AddCategoryForm& categoryForm() { return *categoryForm_; }
    AddEmailForm& emailForm() { return *emailForm_; }

private:
    Workspace ws_;
    HelpViewer help_;
    std::unique_ptr<Prompts> ownPrompts_;
    std::unique_ptr<MainForm> mainForm_;
    HtmlSettingsForm* settingsForm_ = nullptr;
    AddLinkForm* linkForm_ = nullptr;
    AddCategoryForm* categoryForm_ = nullptr;
    AddEmailForm* emailForm_ = nullptr;
    AboutForm* aboutForm_ = nullptr;
};

} // namespace quillory
