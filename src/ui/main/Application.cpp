/*
 * Creates the windows and ties them together: it passes the shared workspace, prompts and help to
 * those that need them, then hands the main window the dialogs it opens. The constructor's order
 * is part of its work, since the main window has to exist before the dialogs that have it as
 * parent.
 */
#include "ui/main/Application.h"

#include "ui/dialogs/About.h"
#include "ui/dialogs/AddCategory.h"
#include "ui/dialogs/AddEmail.h"
#include "ui/dialogs/AddLink.h"
#include "ui/dialogs/HtmlSettings.h"
#include "ui/main/MainForm.h"
#include "ui/main/QtPrompts.h"

namespace quillory {

Application::Application(StartUp startUp, Prompts* prompts) : help_(std::move(startUp.installDir)) {
    ws_.programDir = std::move(startUp.dataDir);
    ws_.reopenName = std::move(startUp.reopenName);
    QtPrompts* qtPrompts = nullptr;
    if (!prompts) {
        ownPrompts_ = std::make_unique<QtPrompts>(nullptr, help_);
        qtPrompts = static_cast<QtPrompts*>(ownPrompts_.get());
        prompts = qtPrompts;
    }
    mainForm_ = std::make_unique<MainForm>(ws_, *prompts, help_);
    // The main window takes the prompts in its constructor, so they are made first and get it as
    // parent only here.
    if (qtPrompts)
        qtPrompts->setParent(mainForm_.get());
    // The dialogs belong to the main window and go with it.
    MainForm* main = mainForm_.get();
    settingsForm_ = new HtmlSettingsForm(
        ws_, main, [main](const std::function<void()>& command) { return main->Run(command); });
    QObject::connect(main, &MainForm::documentChanged, settingsForm_,
                     &HtmlSettingsForm::DocumentChanged);
    // The start-up load needs the font faces the settings dialog has just read.
    main->ReadFileList();
    settingsForm_->ShowSettings();
    linkForm_ = new AddLinkForm(mainForm_.get(), help_);
    categoryForm_ = new AddCategoryForm(mainForm_.get(), help_);
    emailForm_ = new AddEmailForm(mainForm_.get(), help_);
    aboutForm_ = new AboutForm(mainForm_.get());
    mainForm_->SetEntryDialogs(linkForm_, categoryForm_, emailForm_);
    mainForm_->SetPageSetupDialog(settingsForm_);
    mainForm_->SetAboutBox(aboutForm_);
}

// Defined here because the header only declares the types its unique_ptr members delete.
Application::~Application() = default;

void Application::Show() {
    mainForm_->show();
}

} // namespace quillory
