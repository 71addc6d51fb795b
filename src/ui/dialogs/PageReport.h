#pragma once

#include "generator/PageReport.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillory {

// The report of what the page will hold (generator/PageReport.h), before the world sees it:
// whether something needs a look, then the report itself. Shown on its own it has Close; before
// the page goes out (Publish) it has Go On and Cancel, and gives whether to go on.
class PageReportForm : public QDialog {
    Q_OBJECT
public:
    explicit PageReportForm(QWidget* parent = nullptr);

    // Shows the report and waits for the user. With beforePublishing, true when the user goes on;
    // without, always true once closed.
    bool Ask(const PageReport& report, const LinkTree& tree, bool beforePublishing = false);

    QString SummaryText() const;
    QString ReportText() const;

private:
    QLabel* lblSummary_ = nullptr;
    QPlainTextEdit* memReport_ = nullptr;
    QPushButton* cmdGoOn_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

} // namespace quillory
