/*
 * Fills a modal dialog with a summary line and the report's lines, and serves two situations with
 * the same two buttons. The constructor builds the widgets once; Ask then sets their texts anew
 * from the report it is given, adapts the buttons and blocks in exec until the user has answered.
 * SummaryText and ReportText read the widgets back, so they give what the latest Ask put there.
 */
#include "ui/dialogs/PageReport.h"

#include "qt/Charset.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

PageReportForm::PageReportForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmPageReport");
    setWindowTitle("Page Report");
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName("lblSummary");
    lblSummary_->setWordWrap(true);
    memReport_ = new QPlainTextEdit(this);
    memReport_->setObjectName("memReport");
    memReport_->setReadOnly(true);
    memReport_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The report's columns are parted by TABs: a fixed font keeps them in line.
    memReport_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memReport_->setMinimumSize(560, 320);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("bbxButtons");
    cmdGoOn_ = buttons->addButton("&Go On", QDialogButtonBox::AcceptRole);
    cmdGoOn_->setObjectName("cmdGoOn");
    cmdClose_ = buttons->addButton(QDialogButtonBox::Close);
    cmdClose_->setObjectName("cmdClose");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary_);
    layout->addWidget(memReport_);
    layout->addWidget(buttons);
}

bool PageReportForm::Ask(const PageReport& report, const LinkTree& tree, bool beforePublishing) {
    lblSummary_->setText(report.NeedsAttention()
                             ? "Some of what the page will hold needs a look before the world "
                               "sees it."
                             : "Nothing on the page needs a look.");
    QStringList lines;
    for (const std::string& line : PageReportLines(report, tree))
        lines << FromProgramText(line);
    memReport_->setPlainText(lines.join('\n'));
    cmdGoOn_->setVisible(beforePublishing);
    // The button keeps its reject role under either caption, so Cancel and Close end exec the same
    // way.
    cmdClose_->setText(beforePublishing ? "Cancel" : "Close");
    (beforePublishing ? cmdGoOn_ : cmdClose_)->setDefault(true);
    // Escape and closing the window count as a rejection too. With beforePublishing only Go On
    // gives true; without it there was no question, so any way of closing gives true.
    const bool accepted = exec() == QDialog::Accepted;
    return !beforePublishing || accepted;
}

QString PageReportForm::SummaryText() const {
    return lblSummary_->text();
}

QString PageReportForm::ReportText() const {
    return memReport_->toPlainText();
}

} // namespace quillory
