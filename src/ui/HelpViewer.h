#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <string>

namespace quillory {

// Shows topics of the program's help file, Quillory.hlp in the program directory, by context
// number, in a window of its own.
class HelpViewer {
public:
    explicit HelpViewer(std::string programDir);
    ~HelpViewer();

    // Opens (or raises) the help window at the topic with this context number.
    void ShowTopic(int context);
    // Closes the help window this program opened, if any.
    void Quit();

    // The help window, while it is open.
    QTextBrowser* Window() const { return window_; }

private:
    std::string programDir_;
    QPointer<QTextBrowser> window_;
};

} // namespace quillory
