#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <functional>
#include <string>

namespace quillory {

// Shows topics of the program's help file, Quillory.hlp in the program directory, by context
// number, in a window of its own. In it Ctrl+F finds text, F3 and Shift+F3 go to the next and
// previous match; Esc closes the find bar, or the window; Ctrl+W closes the window.
//
// The help file is an HTML document in Windows-1252 whose topics start at anchors named
// "context-" followed by the context number; the file's opening comment describes it in full.
class HelpViewer {
public:
    // Tells the user why the help cannot be shown.
    using ErrorReport = std::function<void(const QString& message)>;

    // programDir ends in '/'. Without a report, failures are shown in a warning box.
    explicit HelpViewer(std::string programDir, ErrorReport report = {});
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Opens (or raises) the help window at the topic with this context number; a number the file
    // has no topic for shows the start of the file, its contents.
    void ShowTopic(int context);
    // Closes the help window this program opened, if any.
    void Quit();

    // The help window, while it is open, and the help text it shows.
    QWidget* Window() const;
    QTextBrowser* Text() const;

    // Where the help file is read from.
    QString HelpFilePath() const;
    // The anchor at which the topic of a context number starts.
    static QString TopicAnchor(int context);
    // What the user is told when the help file cannot be read.
    static QString CannotOpenMessage(const QString& path);

private:
    std::string programDir_;
    ErrorReport report_;
    QPointer<QWidget> window_;
};

} // namespace quillory
