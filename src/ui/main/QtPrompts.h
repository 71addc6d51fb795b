#pragma once

#include "model/Prompts.h"

#include <QString>

class QWidget;

namespace quillory {

class HelpViewer;

// The program's title: the caption of notices and of the main window.
inline const QString ApplicationTitle = QStringLiteral("Quillory v1.0");

// Asks the user with the platform's message boxes and input box.
class QtPrompts : public Prompts {
public:
    QtPrompts(QWidget* parent, HelpViewer& help) : parent_(parent), help_(help) {}
    // The window the boxes are centred on.
    void setParent(QWidget* parent) { parent_ = parent; }

    void Message(const std::string& text) override;
    Answer Confirm(const std::string& question) override;
    Answer ConfirmWithHelp(const std::string& question, int helpContext) override;
    std::string AskText(const std::string& title, const std::string& prompt,
                        const std::string& initial) override;
    std::optional<std::string> AskTextOrCancel(const std::string& title, const std::string& prompt,
                                               const std::string& initial) override;
    void ShowHelp(int helpContext) override;
    void ShowError(const std::string& text) override;

private:
    QWidget* parent_;
    HelpViewer& help_;
};

} // namespace quillory
