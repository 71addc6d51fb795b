#pragma once

#include "document/ImportExport.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class QGroupBox;

namespace quillory {

// The preview of Import Bookmarks: what the import will find, make and leave out, before
// anything changes; for an import into the open links file also the choice for links it holds
// already (left out or added), the report following the choice. OK goes on, Cancel stops.
class ImportPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit ImportPreviewForm(QWidget* parent = nullptr);

    // Shows the report of reportFor and waits for the user; gives whether to go on, with the
    // choice made in duplicates.
    bool Ask(bool intoOpenFile, const ImportReportFor& reportFor, DuplicateLinks& duplicates);

    // The report as it shows now.
    QString ReportText() const;

private:
    void ShowReport();

    QLabel* lblReport_ = nullptr;
    QGroupBox* grpDuplicates_ = nullptr;
    QRadioButton* rbSkipDuplicates_ = nullptr;
    QRadioButton* rbAddDuplicates_ = nullptr;
    ImportReportFor reportFor_;
};

} // namespace quillory
