#pragma once

#include "linkcheck/CheckResult.h"

#include <QWidget>

#include <functional>

#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace quillory {

class CheckResults;
class CheckResultsModel;

// The progress and the results of a link check: "Checked N of M" with Cancel while it runs, then
// one row per address (result, status, address, detail, how long ago it was checked) in the order
// the addresses first appear in the tree, filtered by result; results remembered from earlier
// checks among them, each beside the title of its first link. Choosing a row asks for its link;
// "Use New Address" asks to give the selected redirected addresses their final ones, "Use New
// Addresses for Trivial Moves" the trivial moves among the selected rows, or every trivial move
// when no row is selected. A right-click on a row offers Use New Address, Open in Browser, Copy
// Address and Check Again for the selected rows.
class LinkCheckPanel : public QWidget {
    Q_OBJECT
public:
    // What the filter offers: every result, the ones that need attention, or one group: an
    // outcome, with the redirects split into real moves (OnlyRedirected) and trivial ones.
    enum Filter {
        AllResults,
        Problems,
        OnlyOk,
        OnlyRedirected,
        OnlyTrivialMoves,
        OnlyBroken,
        OnlyUnreachable,
        OnlyTimeout,
        OnlyBlocked
    };

    LinkCheckPanel(const CheckResults& results, QWidget* parent = nullptr);

    // Begins the results afresh through `begin` (a new check is running, of all addresses or of
    // some again), shows the remembered ones `remember` fills in (no check is running), or
    // clears them through `clear` (nothing is shown): the list lets go of the old rows before
    // they change.
    void Begin(const std::function<void()>& begin);
    void ShowRemembered(const std::function<void()>& remember);
    void Clear(const std::function<void()>& clear);
    // The result at index arrived.
    void Answered(int index);
    // The check ended: every address answered, or the user cancelled.
    void Ended(bool cancelled);
    // The results change through `change` (addresses given their new ones), which changes the
    // rows at `changed` and adds `added` rows at the end.
    void Change(const std::vector<int>& changed, int added, const std::function<void()>& change);
    // What the Title column shows for an address: its first link's title.
    void SetTitles(std::function<QString(const std::string& address)> titleOf);
    // The links' titles changed: the rows show them afresh.
    void TitlesChanged();

    QProgressBar* prgCheck() const { return prgCheck_; }
    QPushButton* cmdCancelCheck() const { return cmdCancel_; }
    QComboBox* cboResultFilter() const { return cboFilter_; }
    QTableView* lvResults() const { return lvResults_; }
    QPushButton* cmdUseNewAddress() const { return cmdUseNewAddress_; }
    QPushButton* cmdUseNewAddressesTrivial() const { return cmdUseNewAddressesTrivial_; }
    QLabel* lblCheckSummary() const { return lblSummary_; }
    // The right-click menu of the results and its four commands.
    QMenu* mnuResults() const { return mnuResults_; }
    QAction* actUseNewAddress() const { return actUseNewAddress_; }
    QAction* actOpenInBrowser() const { return actOpenInBrowser_; }
    QAction* actCopyAddress() const { return actCopyAddress_; }
    QAction* actCheckAgain() const { return actCheckAgain_; }

signals:
    void cancelRequested();
    // A row was chosen: the address whose link is to be selected.
    void addressChosen(const std::string& address);
    // A row was activated (double click, Enter): its link is to be selected and shown, with the
    // focus in the tree.
    void addressActivated(const std::string& address);
    // Old address, new address: one pair per selected redirected row, or per trivial move.
    void newAddressesRequested(const std::vector<std::pair<std::string, std::string>>& moves);
    // Check Again: the addresses at these indexes are to be checked again.
    void checkAgainRequested(const std::vector<int>& indexes);

private:
    void ShowSummary(bool cancelled);
    void UpdateUseNewAddress();
    void ShowResultsMenu(const QPoint& at);
    void OpenInBrowser();
    void CopyAddresses();
    std::vector<int> SelectedIndexes() const;
    // The rows whose trivial moves "Use New Addresses for Trivial Moves" takes: the selected
    // ones, or every row when none is selected.
    std::vector<int> TrivialMoveCandidates() const;
    // Asks for the new address of each of those rows whose result `takes`.
    void RequestNewAddresses(const std::vector<int>& indexes, bool (*takes)(const CheckResult&));

    const CheckResults& results_;
    CheckResultsModel* model_;
    QSortFilterProxyModel* filter_;
    QProgressBar* prgCheck_;
    QPushButton* cmdCancel_;
    QLabel* lblSummary_;
    QComboBox* cboFilter_;
    QTableView* lvResults_;
    QPushButton* cmdUseNewAddress_;
    QPushButton* cmdUseNewAddressesTrivial_;
    QMenu* mnuResults_;
    QAction* actUseNewAddress_;
    QAction* actOpenInBrowser_;
    QAction* actCopyAddress_;
    QAction* actCheckAgain_;
    bool running_ = false;   // a check is asking
    bool cancelled_ = false; // the last check was cancelled
};

} // namespace quillory
