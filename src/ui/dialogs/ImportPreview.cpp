/*
 * Shows what an import would bring in and lets the user confirm or cancel it. Ask takes a function
 * that makes a report for a given treatment of duplicates, and ShowReport calls it at the start
 * and again whenever the choice changes. The function is held in reportFor_ only while Ask runs.
 */
#include "ui/dialogs/ImportPreview.h"

#include "qt/Charset.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillory {

ImportPreviewForm::ImportPreviewForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmImportPreview");
    setWindowTitle("Import Bookmarks");
    auto* layout = new QVBoxLayout(this);

    lblReport_ = new QLabel(this);
    lblReport_->setObjectName("lblReport");
    lblReport_->setTextFormat(Qt::PlainText);
    lblReport_->setWordWrap(true);
    lblReport_->setMinimumWidth(420);
    lblReport_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblReport_);

    grpDuplicates_ = new QGroupBox("Links already in this links file", this);
    grpDuplicates_->setObjectName("grpDuplicates");
    auto* choices = new QVBoxLayout(grpDuplicates_);
    rbSkipDuplicates_ = new QRadioButton("&Leave them out", grpDuplicates_);
    rbSkipDuplicates_->setObjectName("rbSkipDuplicates");
    rbAddDuplicates_ = new QRadioButton("&Add them all the same", grpDuplicates_);
    rbAddDuplicates_->setObjectName("rbAddDuplicates");
    choices->addWidget(rbSkipDuplicates_);
    choices->addWidget(rbAddDuplicates_);
    layout->addWidget(grpDuplicates_);
    // The two buttons exclude each other, so watching one of them catches a change in either
    // direction and makes one new report, not two.
    connect(rbSkipDuplicates_, &QRadioButton::toggled, this, [this] { ShowReport(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("btnsImportPreview");
    buttons->button(QDialogButtonBox::Ok)->setText("&Import");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns whether the user accepted. The value in duplicates sets the first choice, even when the
// group is hidden, and is overwritten only on acceptance for an open file.
bool ImportPreviewForm::Ask(bool intoOpenFile, const ImportReportFor& reportFor,
                            DuplicateLinks& duplicates) {
    reportFor_ = reportFor;
    setWindowTitle(intoOpenFile ? "Import Bookmarks into This File" : "Import Bookmarks");
    grpDuplicates_->setVisible(intoOpenFile);
    {
        // Without the blocker, setting the first choice could already make a report, and the call
        // below would make it again.
        const QSignalBlocker blocker(rbSkipDuplicates_);
        (duplicates == DuplicateLinks::Add ? rbAddDuplicates_ : rbSkipDuplicates_)
            ->setChecked(true);
    }
    ShowReport();
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted && intoOpenFile)
        duplicates = rbAddDuplicates_->isChecked() ? DuplicateLinks::Add : DuplicateLinks::Skip;
    // Dropped so that nothing the function refers to is used after the caller has moved on;
    // ShowReport does nothing while it is empty.
    reportFor_ = {};
    return accepted;
}

QString ImportPreviewForm::ReportText() const {
    return lblReport_->text();
}

void ImportPreviewForm::ShowReport() {
    if (!reportFor_)
        return;
    const DuplicateLinks choice =
        rbAddDuplicates_->isChecked() ? DuplicateLinks::Add : DuplicateLinks::Skip;
    const ImportReport report = reportFor_(choice);
    lblReport_->setText(FromProgramText(ImportReportText(report)));
    // The choice matters only where the links file holds some of the links already.
    grpDuplicates_->setEnabled(report.present > 0);
    grpDuplicates_->setTitle(report.cards > 0 ? "E-mail addresses already in the address book"
                                              : "Links already in this links file");
    // The new text may need more or fewer lines, so the window is fitted to it again.
    adjustSize();
}

} // namespace quillory
