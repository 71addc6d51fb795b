/*
 * Puts the program's questions and notices into modal Qt boxes and turns the button pressed or the
 * text typed into plain answers. Each call builds its own box and blocks in exec() until the user
 * closes it. Text is converted on the way in and out, so callers handle std::string alone.
 */
#include "ui/main/QtPrompts.h"

#include "qt/Charset.h"
#include "ui/dialogs/HelpViewer.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace quillory {

namespace {

// A Yes/No question box; closing it or pressing Esc counts as No.
QMessageBox* QuestionBox(QWidget* parent, const std::string& question) {
    // The caller owns the box although it has a parent: both callers hold it in a unique_ptr, and
    // deleting it there also detaches it from the parent.
    auto* box =
        new QMessageBox(QMessageBox::Question, QStringLiteral("Confirm"), FromMessageText(question),
                        QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

} // namespace

void QtPrompts::Message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, FromMessageText(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

void QtPrompts::ShowError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, FromMessageText(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

Prompts::Answer QtPrompts::Confirm(const std::string& question) {
    std::unique_ptr<QMessageBox> box(QuestionBox(parent_, question));
    return box->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

// Compares the clicked button by pointer, since Help is added to the box that QuestionBox made.
// Esc yields the No button, so it leaves the loop as No.
Prompts::Answer QtPrompts::ConfirmWithHelp(const std::string& question, int helpContext) {
    std::unique_ptr<QMessageBox> box(QuestionBox(parent_, question));
    QPushButton* help = box->addButton(QMessageBox::Help);
    // A message box ends on any button; Help shows its topic and puts the same question again.
    for (;;) {
        box->exec();
        if (box->clickedButton() != help)
            return box->clickedButton() == box->button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
        help_.ShowTopic(helpContext);
    }
}

// Cancel gives back initial, the same as accepting it unchanged; a caller that must tell the two
// apart uses AskTextOrCancel. An accepted empty text stays empty.
std::string QtPrompts::AskText(const std::string& title, const std::string& prompt,
                               const std::string& initial) {
    return AskTextOrCancel(title, prompt, initial).value_or(initial);
}

std::optional<std::string> QtPrompts::AskTextOrCancel(const std::string& title,
                                                      const std::string& prompt,
                                                      const std::string& initial) {
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(FromProgramText(title));
    dialog.setLabelText(FromMessageText(prompt));
    dialog.setTextValue(FromProgramText(initial));
    // The limit counts UTF-16 units, not bytes of the converted result, and cuts a longer initial
    // text too.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return ToProgramText(dialog.textValue());
}

void QtPrompts::ShowHelp(int helpContext) {
    help_.ShowTopic(helpContext);
}

} // namespace quillory
