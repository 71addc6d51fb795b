#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;

namespace quillory {

class MainForm;
struct Workspace;

// The page settings dialog. Creating it fills its font lists with the installed font faces and
// then runs the start-up load, which needs them.
class HtmlSettingsForm : public QDialog {
    Q_OBJECT
public:
    HtmlSettingsForm(Workspace& ws, MainForm& mainForm);

    // The eight font lists, in their fixed order.
    static constexpr std::array<const char*, 8> FontListNames = {
        "cboCatLnkFont", "cboLnkCatFont", "cboLnkMainTF", "cboLnkMainDF",
        "cboLnkMinTF",   "cboLnkMinDF",   "cboLnkAdTF",   "cboLnkAdDF"};

private:
    void FormCreate(MainForm& mainForm);

    Workspace& ws_;
    std::array<QComboBox*, 8> fontLists_{};
};

} // namespace quillory
