/*
 * Builds the workspace, the prompts, the main window and its two dialogs, and connects them.
 * Prompts passed in are used as they are; otherwise Qt ones are made and owned here.
 */
#include "ui/Application.h"

#include "ui/About.h"
#include "ui/HtmlSettings.h"
#include "ui/MainForm.h"
#include "ui/QtPrompts.h"

namespace quillory {

Application::Application(std::string programDir, Prompts* prompts) : help_(programDir) {
    ws_.programDir = std::move(programDir);
    QtPrompts* qtPrompts = nullptr;
    if (!prompts) {
        ownPrompts_ = std::make_unique<QtPrompts>(nullptr, help_);
        qtPrompts = static_cast<QtPrompts*>(ownPrompts_.get());
        prompts = qtPrompts;
    }
    mainForm_ = std::make_unique<MainForm>(ws_, *prompts, help_);
    // The window needs prompts to be built, so the Qt prompts can get it as parent only now.
    if (qtPrompts)
        qtPrompts->setParent(mainForm_.get());
    // The dialogs belong to the main window and go with it.
    settingsForm_ = new HtmlSettingsForm(ws_, *mainForm_);
    aboutForm_ = new AboutForm(mainForm_.get());
    mainForm_->SetPageSetupDialog(settingsForm_);
    mainForm_->SetAboutBox(aboutForm_);
}

Application::~Application() = default;

void Application::Show() {
    mainForm_->show();
}

} // namespace quillory
