/*
 * Shows the results of a link check as a filtered table, with its progress, a summary and the
 * commands on the chosen rows. The results belong to the caller: the panel holds a reference, and
 * a change that replaces or adds rows is passed in as a function, so that the model can announce
 * it to the view before and after. Begin, Answered for each answer and Ended follow a check in
 * that order, while Change covers edits at other times too. Views speak in rows of the filter,
 * results in rows of the source, so an index is mapped before it is used. New addresses and
 * repeated checks are only requested by signal.
 */
#include "ui/panels/LinkCheckPanel.h"

#include "linkcheck/CheckResults.h"
#include "qt/Charset.h"
#include "ui/tree/KindPictures.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <set>

namespace quillory {

// One row per address of the check, answered or not; the filter shows only answered ones.
class CheckResultsModel : public QAbstractTableModel {
public:
    // The model's own numbering, which the header texts follow one by one. The order on screen
    // differs, as the panel moves sections of the header.
    enum Column {
        ResultColumn,
        StatusColumn,
        AddressColumn,
        DetailColumn,
        CheckedColumn,
        TitleColumn,
        ColumnCount
    };

    CheckResultsModel(const CheckResults& results, QObject* parent)
        : QAbstractTableModel(parent), results_(results) {}

    // The change runs between the two calls because the results live outside the model: the view
    // has to let go of its rows before they are replaced.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }
    // The change must add exactly this many results at the end, and the count must be above 0.
    // With 5 rows present and a count of 3, rows 5 to 7 are announced; the row count is read
    // before the change runs.
    void Append(int count, const std::function<void()>& change) {
        beginInsertRows({}, rowCount(), rowCount() + count - 1);
        change();
        endInsertRows();
    }
    // Sends no signal; the caller repaints the view.
    void SetTitles(std::function<QString(const std::string&)> titleOf) {
        titleOf_ = std::move(titleOf);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : results_.Count();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Result", "Status",  "Address",
                                            "Detail", "Checked", "Title"};
        return QString::fromLatin1(names[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Empty until the address is answered. Such a row still gives its address and title, and
        // an empty text in the other columns.
        const std::optional<CheckResult>& result = results_.Result(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            switch (index.column()) {
            case ResultColumn:
                return result ? result->Label() : QString();
            case StatusColumn:
                return result ? QString::number(result->status) : QString();
            case AddressColumn:
                return FromProgramText(results_.Address(index.row()));
            case TitleColumn:
                return titleOf_ ? titleOf_(results_.Address(index.row())) : QString();
            case DetailColumn:
                return result ? result->Detail() : QString();
            case CheckedColumn:
                if (!result)
                    return QString();
                // The age as of this paint; the tooltip gives the time itself.
                return role == Qt::DisplayRole || !result->checkedAt
                           ? CheckedAgo(result->checkedAt, QDateTime::currentSecsSinceEpoch())
                           : QLocale().toString(QDateTime::fromSecsSinceEpoch(result->checkedAt),
                                                QLocale::ShortFormat);
            }
        }
        if (role == Qt::DecorationRole && index.column() == ResultColumn && result)
            return CheckMarkPicture(result->outcome);
        return {};
    }

private:
    // Not owned: the results must outlive the model, and rows may come or go only inside Reset or
    // Append.
    const CheckResults& results_;
    // Empty until SetTitles; the Title column is blank until then.
    std::function<QString(const std::string&)> titleOf_;
};

namespace {

bool IsRedirect(const CheckResult& result) {
    return result.outcome == CheckOutcome::Redirected;
}
bool IsTrivialRedirect(const CheckResult& result) {
    return IsRedirect(result) && result.trivial;
}

// The groups the panel sorts the results into, in the order the filter and the summary give
// them: one per outcome, with the moves that are only a matter of form (http to https, a "www."
// or a trailing slash) apart from the real ones.
struct Group {
    const char* name; // in the filter, and in the summary after a count other than 1
    const char* one;  // in the summary after a count of 1
    // A plain function pointer, which keeps the table constexpr; the lambda below fits because it
    // captures nothing.
    bool (*holds)(const CheckResult&);
};

// Gives each outcome a function of its own whose address can stand in the table.
template <CheckOutcome outcome> bool HasOutcome(const CheckResult& result) {
    return result.outcome == outcome;
}

// Each result is meant for one group at the most: "redirected" leaves out the trivial moves
// because they have their own entry. If two groups held the same result, the summary would count
// it twice.
constexpr Group Groups[] = {
    {"ok", "ok", HasOutcome<CheckOutcome::Ok>},
    {"redirected", "redirected", [](const CheckResult& r) { return IsRedirect(r) && !r.trivial; }},
    {"trivial moves", "trivial move", IsTrivialRedirect},
    {"broken", "broken", HasOutcome<CheckOutcome::Broken>},
    {"unreachable", "unreachable", HasOutcome<CheckOutcome::Unreachable>},
    {"timeout", "timeout", HasOutcome<CheckOutcome::Timeout>},
    {"blocked", "blocked", HasOutcome<CheckOutcome::Blocked>},
};
static_assert(std::size(Groups) == LinkCheckPanel::OnlyBlocked - LinkCheckPanel::OnlyOk + 1,
              "one filter entry per group, in the same order");

class ResultFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The mode is the index of the entry chosen in the combo box. Every row is tested again after
    // a change.
    void SetMode(int mode) {
        mode_ = mode;
        invalidateFilter();
    }
    void SetResults(const CheckResults* results) { results_ = results; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        // An unanswered row is turned away at first. When its answer comes, RowChanged makes the
        // proxy test the row again, and it appears.
        const std::optional<CheckResult>& result = results_->Result(row);
        // A row whose address moved to one with a row of its own is that row's now.
        if (!result || results_->IndexOf(results_->Address(row)) != row)
            return false;
        switch (mode_) {
        case LinkCheckPanel::AllResults:
            return true;
        case LinkCheckPanel::Problems:
            return IsProblem(result->outcome);
        default:
            // The entry at OnlyOk + 3 is Groups[3], "broken". A mode below OnlyOk, such as the -1
            // of a combo box with nothing chosen, becomes a huge number in the cast and fails the
            // range test, so no row is shown.
            const auto group = static_cast<std::size_t>(mode_ - LinkCheckPanel::OnlyOk);
            return group < std::size(Groups) && Groups[group].holds(*result);
        }
    }

private:
    const CheckResults* results_ = nullptr;
    int mode_ = LinkCheckPanel::AllResults;
};

} // namespace

LinkCheckPanel::LinkCheckPanel(const CheckResults& results, QWidget* parent)
    : QWidget(parent), results_(results) {
    setObjectName("panLinkCheck");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* progressRow = new QHBoxLayout;
    prgCheck_ = new QProgressBar(this);
    prgCheck_->setObjectName("prgCheck");
    prgCheck_->setFormat("Checked %v of %m");
    prgCheck_->setTextVisible(true);
    cmdCancel_ = new QPushButton("Cancel", this);
    cmdCancel_->setObjectName("cmdCancelCheck");
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName("lblCheckSummary");
    progressRow->addWidget(prgCheck_, 1);
    progressRow->addWidget(cmdCancel_);
    progressRow->addWidget(lblSummary_, 1);
    layout->addLayout(progressRow);

    auto* filterRow = new QHBoxLayout;
    auto* show = new QLabel("&Show:", this);
    cboFilter_ = new QComboBox(this);
    cboFilter_->setObjectName("cboResultFilter");
    // The place of an entry is the mode given to the filter: these two come first, then one per
    // group in the order of the table. An entry put in elsewhere would shift the meaning of those
    // after it.
    cboFilter_->addItems({"All results", "Needing attention"});
    for (const Group& group : Groups)
        cboFilter_->addItem(group.name);
    show->setBuddy(cboFilter_);
    cmdUseNewAddress_ = new QPushButton("&Use New Address", this);
    cmdUseNewAddress_->setObjectName("cmdUseNewAddress");
    cmdUseNewAddress_->setToolTip("Give the selected moved links the address they now answer at");
    cmdUseNewAddressesTrivial_ = new QPushButton("Use New Addresses for &Trivial Moves", this);
    cmdUseNewAddressesTrivial_->setObjectName("cmdUseNewAddressesTrivial");
    cmdUseNewAddressesTrivial_->setToolTip(
        "Give the links of the trivial moves among the selected rows (of all rows when none is "
        "selected) their new address: the same address with https, with or without www., with "
        "or without a slash at its end");
    filterRow->addWidget(show);
    filterRow->addWidget(cboFilter_);
    filterRow->addStretch(1);
    filterRow->addWidget(cmdUseNewAddress_);
    filterRow->addWidget(cmdUseNewAddressesTrivial_);
    layout->addLayout(filterRow);

    model_ = new CheckResultsModel(results_, this);
    auto* filter = new ResultFilter(this);
    // Needed before a source model is set: the filter reads the results through this pointer as
    // soon as a row is tested, and it starts out null.
    filter->SetResults(&results_);
    filter->setSourceModel(model_);
    filter_ = filter;
    lvResults_ = new QTableView(this);
    lvResults_->setObjectName("lvResults");
    lvResults_->setModel(filter_);
    lvResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResults_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResults_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResults_->setWordWrap(false);
    lvResults_->verticalHeader()->hide();
    lvResults_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lvResults_->horizontalHeader()->setStretchLastSection(true);
    // Room for the longest label beside its mark, with the style's margins on either side.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvResults_) + 1;
    lvResults_->setColumnWidth(CheckResultsModel::ResultColumn,
                               lvResults_->fontMetrics().horizontalAdvance("redirected (trivial)") +
                                   lvResults_->iconSize().width() + 16 + 6 * margin);
    lvResults_->setColumnWidth(CheckResultsModel::StatusColumn, 50);
    lvResults_->setColumnWidth(CheckResultsModel::AddressColumn, 260);
    // The age stands beside the status, in sight in a narrow window; the detail, shown last,
    // takes the room that is left.
    lvResults_->horizontalHeader()->moveSection(CheckResultsModel::CheckedColumn,
                                                CheckResultsModel::StatusColumn + 1);
    lvResults_->setColumnWidth(CheckResultsModel::CheckedColumn, 90);
    // The link's title beside its address, before it.
    lvResults_->horizontalHeader()->moveSection(
        lvResults_->horizontalHeader()->visualIndex(CheckResultsModel::TitleColumn),
        lvResults_->horizontalHeader()->visualIndex(CheckResultsModel::AddressColumn));
    // The order on screen is now Result, Status, Checked, Title, Address, Detail. The first move
    // could use column numbers as places because nothing had been moved yet; the second has to ask
    // visualIndex, as Address had gone from place 3 - 1 to 3. Detail ends up last and is the one
    // stretched.
    lvResults_->setColumnWidth(CheckResultsModel::TitleColumn, 160);
    layout->addWidget(lvResults_, 1);

    mnuResults_ = new QMenu(this);
    mnuResults_->setObjectName("mnuResults");
    actUseNewAddress_ = mnuResults_->addAction("&Use New Address");
    actUseNewAddress_->setObjectName("actUseNewAddress");
    actOpenInBrowser_ = mnuResults_->addAction("&Open in Browser");
    actOpenInBrowser_->setObjectName("actOpenInBrowser");
    actCopyAddress_ = mnuResults_->addAction("&Copy Address");
    actCopyAddress_->setObjectName("actCopyAddress");
    actCheckAgain_ = mnuResults_->addAction("Check &Again");
    actCheckAgain_->setObjectName("actCheckAgain");
    // Makes the view send customContextMenuRequested instead of handling the menu itself.
    lvResults_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvResults_, &QWidget::customContextMenuRequested, this,
            &LinkCheckPanel::ShowResultsMenu);
    // Goes through the button, so menu and button share one path, and a disabled button lets
    // nothing through.
    connect(actUseNewAddress_, &QAction::triggered, cmdUseNewAddress_, &QPushButton::click);
    connect(actOpenInBrowser_, &QAction::triggered, this, &LinkCheckPanel::OpenInBrowser);
    connect(actCopyAddress_, &QAction::triggered, this, &LinkCheckPanel::CopyAddresses);
    connect(actCheckAgain_, &QAction::triggered, this, [this] {
        // The running state is tested again here, since a check may have begun while the menu was
        // open.
        if (const std::vector<int> indexes = SelectedIndexes(); !indexes.empty() && !running_)
            emit checkAgainRequested(indexes);
    });

    connect(cmdCancel_, &QPushButton::clicked, this, &LinkCheckPanel::cancelRequested);
    // Captures the filter by its own type, as filter_ does not offer SetMode.
    connect(cboFilter_, &QComboBox::currentIndexChanged, this,
            [filter](int mode) { filter->SetMode(mode); });
    connect(lvResults_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The current row is invalid when the view has lost it, as after a reset; there is
                // no address to report then.
                if (current.isValid())
                    emit addressChosen(results_.Address(filter_->mapToSource(current).row()));
            });
    connect(lvResults_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        emit addressActivated(results_.Address(filter_->mapToSource(index).row()));
    });
    // Both buttons depend on the selection: one needs a moved link in it, the other falls back on
    // all rows when it is empty.
    connect(lvResults_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkCheckPanel::UpdateUseNewAddress);
    connect(cmdUseNewAddress_, &QPushButton::clicked, this,
            [this] { RequestNewAddresses(SelectedIndexes(), IsRedirect); });
    connect(cmdUseNewAddressesTrivial_, &QPushButton::clicked, this,
            [this] { RequestNewAddresses(TrivialMoveCandidates(), IsTrivialRedirect); });
    // Puts the panel in its resting state without touching the results. It comes last because it
    // uses the model, the buttons and the selection made above.
    Clear([] {});
}

// The function passed in sets up the results for the new check. It has to run before the range is
// set, as Asked() is read from the results afterwards. The summary makes way for the progress bar
// and the Cancel button until Ended.
void LinkCheckPanel::Begin(const std::function<void()>& begin) {
    running_ = true;
    model_->Reset(begin);
    prgCheck_->setRange(0, results_.Asked());
    prgCheck_->setValue(0);
    prgCheck_->show();
    cmdCancel_->show();
    lblSummary_->hide();
    UpdateUseNewAddress();
}

void LinkCheckPanel::ShowRemembered(const std::function<void()>& remember) {
    model_->Reset(remember);
    // Remembered results are shown as a check that has ended: no progress, and a summary whose
    // wording depends on how many addresses were asked.
    Ended(false);
    UpdateUseNewAddress();
}

// Writes the resting text itself instead of calling ShowSummary, so the text is the same whatever
// the results hold after the function has run.
void LinkCheckPanel::Clear(const std::function<void()>& clear) {
    running_ = false;
    model_->Reset(clear);
    prgCheck_->hide();
    cmdCancel_->hide();
    lblSummary_->setText("No links checked yet");
    lblSummary_->show();
    UpdateUseNewAddress();
}

// The answer must already be in the results: the repainted row, the progress and the test below
// all read it from there. The index is a row of the source, not of the filter.
void LinkCheckPanel::Answered(int index) {
    model_->RowChanged(index);
    prgCheck_->setValue(results_.AnsweredAsked());
    // Without a selection every trivial move counts, and this may be one more. Only the new result
    // is looked at, so that a check stays linear in its rows; Ended looks at them all again.
    const std::optional<CheckResult>& result = results_.Result(index);
    if (result && IsTrivialRedirect(*result) && !lvResults_->selectionModel()->hasSelection())
        cmdUseNewAddressesTrivial_->setEnabled(true);
}

void LinkCheckPanel::Ended(bool cancelled) {
    running_ = false;
    // Kept so that Change can write the summary again later with the same wording.
    cancelled_ = cancelled;
    prgCheck_->hide();
    cmdCancel_->hide();
    ShowSummary(cancelled);
    lblSummary_->show();
    UpdateUseNewAddress();
}

void LinkCheckPanel::ShowSummary(bool cancelled) {
    int count[std::size(Groups)] = {};
    // Counts what the filter shows under "All results": answered rows that are still the row of
    // their address. Without the second test, an address that moved onto another's would be
    // counted twice.
    for (int index = 0; index < results_.Count(); ++index)
        if (const std::optional<CheckResult>& result = results_.Result(index);
            result && results_.IndexOf(results_.Address(index)) == index)
            for (std::size_t group = 0; group < std::size(Groups); ++group)
                count[group] += Groups[group].holds(*result);
    QStringList counts;
    // Groups without results are left out. Counts of 12 ok, 1 trivial move and 2 broken give "12
    // ok", "1 trivial move" and "2 broken", the single form being chosen for a count of 1.
    for (std::size_t group = 0; group < std::size(Groups); ++group)
        if (const int n = count[group])
            counts << QStringLiteral("%1 %2").arg(n).arg(
                QString::fromLatin1(n == 1 ? Groups[group].one : Groups[group].name));
    // When the remembered results shown were checked: "3 days ago", or "from 3 days ago to
    // 5 minutes ago".
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto [oldest, newest] = results_.RememberedSpan();
    const QString from = CheckedAgo(oldest, now), to = CheckedAgo(newest, now);
    // The texts are compared, not the times: two different times that read the same, such as "3
    // days ago", need no span.
    const QString when = from == to ? from : QStringLiteral("from %1 to %2").arg(from, to);
    QString checked;
    // Nothing was asked in a check, so whatever is answered is remembered from before.
    if (results_.Asked() == 0) {
        if (results_.Answered() == 0) {
            lblSummary_->setText("No links checked yet");
            return;
        }
        checked = QStringLiteral("Remembered from earlier checks: %1 of %2 addresses")
                      .arg(results_.Answered())
                      .arg(results_.Count());
        if (!when.isEmpty())
            checked += ", checked " + when;
    } else {
        // With 10 addresses in all: a check cancelled at 4 gives "Cancelled after 4 of 10
        // addresses", a full one "10 addresses checked", and one that asked only 3 "3 addresses
        // checked again".
        checked = cancelled ? QStringLiteral("Cancelled after %1 of %2 addresses")
                                  .arg(results_.AnsweredAsked())
                                  .arg(results_.Asked())
                  : results_.Asked() == results_.Count()
                      ? QStringLiteral("%1 addresses checked").arg(results_.Count())
                      : QStringLiteral("%1 addresses checked again").arg(results_.Asked());
        // Results not asked for this time are told apart from fresh ones, and the age belongs to
        // them alone.
        if (results_.Remembered() > 0) {
            checked += QStringLiteral(", %1 remembered").arg(results_.Remembered());
            if (!when.isEmpty())
                checked += ", checked " + when;
        }
    }
    // The finished text reads, for example, "10 addresses checked: 8 ok, 2 broken"; without counts
    // the colon goes too.
    lblSummary_->setText(counts.isEmpty() ? checked : checked + ": " + counts.join(", "));
}

// The selected rows as places in the results, each once and in rising order, whatever the order
// they were selected in. The set does both the sorting and the removal of doubles.
std::vector<int> LinkCheckPanel::SelectedIndexes() const {
    std::set<int> rows;
    for (const QModelIndex& index : lvResults_->selectionModel()->selectedRows())
        rows.insert(filter_->mapToSource(index).row());
    return {rows.begin(), rows.end()};
}

// With nothing selected this is every row of the results, 0 up to the count less one, including
// rows the filter hides. It does not look at the outcomes: the callers pass IsTrivialRedirect to
// pick the trivial moves out.
std::vector<int> LinkCheckPanel::TrivialMoveCandidates() const {
    std::vector<int> indexes = SelectedIndexes();
    if (indexes.empty()) {
        indexes.resize(static_cast<std::size_t>(results_.Count()));
        std::iota(indexes.begin(), indexes.end(), 0);
    }
    return indexes;
}

// Pairs the address of each row that passes the test with the one it now answers at, in the
// program's bytes, and asks for the change by signal. Rows without an answer are skipped, so a
// mixed selection is fine.
void LinkCheckPanel::RequestNewAddresses(const std::vector<int>& indexes,
                                         bool (*takes)(const CheckResult&)) {
    std::vector<std::pair<std::string, std::string>> moves;
    for (const int index : indexes) {
        const std::optional<CheckResult>& result = results_.Result(index);
        if (result && takes(*result))
            moves.emplace_back(results_.Address(index), ToProgramText(result->finalAddress));
    }
    // The list is complete before the signal goes out, so a receiver may change the results at
    // once. An empty list sends nothing.
    if (!moves.empty())
        emit newAddressesRequested(moves);
}

void LinkCheckPanel::UpdateUseNewAddress() {
    // Applies the same rows and tests as the two buttons' handlers, so an enabled button has at
    // least one address to ask for. It stops at the first row that fits.
    const auto any = [this](const std::vector<int>& indexes, bool (*takes)(const CheckResult&)) {
        return std::ranges::any_of(indexes, [&](int index) {
            const std::optional<CheckResult>& result = results_.Result(index);
            return result && takes(*result);
        });
    };
    // A greyed button says what it waits for.
    const bool selectedMove = any(SelectedIndexes(), IsRedirect);
    cmdUseNewAddress_->setEnabled(selectedMove);
    cmdUseNewAddress_->setToolTip(selectedMove ? QString()
                                               : "Select a result that was redirected to a new "
                                                 "address");
    const bool trivialMove = any(TrivialMoveCandidates(), IsTrivialRedirect);
    cmdUseNewAddressesTrivial_->setEnabled(trivialMove);
    cmdUseNewAddressesTrivial_->setToolTip(
        trivialMove ? QString()
                    : "No result was redirected by a trivial move (https, www., a slash)");
}

// Carries out an edit of the results and tells the view of it. The rows in changed are announced
// after the edit, so they are numbered as the results stand then.
void LinkCheckPanel::Change(const std::vector<int>& changed, int added,
                            const std::function<void()>& change) {
    // The function runs once either way. Added rows need their announcement around it; without
    // any, an insertion of 0 rows would be an invalid range.
    if (added > 0)
        model_->Append(added, change);
    else
        change();
    for (const int row : changed)
        model_->RowChanged(row);
    // During a check the summary is hidden, and Ended writes it with the final numbers.
    if (!running_)
        ShowSummary(cancelled_);
    UpdateUseNewAddress();
}

void LinkCheckPanel::SetTitles(std::function<QString(const std::string& address)> titleOf) {
    model_->SetTitles(std::move(titleOf));
    // Stored titles alone change nothing on screen, so the visible rows are painted again.
    TitlesChanged();
}

void LinkCheckPanel::TitlesChanged() {
    // Only the rows in sight ask for their titles again: no signal for every row.
    lvResults_->viewport()->update();
}

void LinkCheckPanel::ShowResultsMenu(const QPoint& at) {
    // The position is in the viewport's coordinates, which indexAt expects; the same viewport
    // turns it into a place on the screen below.
    const QModelIndex index = lvResults_->indexAt(at);
    if (!index.isValid())
        return;
    // A right-click outside the selection makes its row the selection, as in a file manager.
    if (!lvResults_->selectionModel()->isRowSelected(index.row(), {}))
        lvResults_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    // The actions are brought up to date at each opening, as nothing else changes their state.
    actUseNewAddress_->setEnabled(cmdUseNewAddress_->isEnabled());
    actCheckAgain_->setEnabled(!running_);
    mnuResults_->popup(lvResults_->viewport()->mapToGlobal(at));
}

void LinkCheckPanel::OpenInBrowser() {
    // The row the menu was opened on; only web addresses are checked, so only they open.
    const QModelIndex current = lvResults_->currentIndex();
    if (!current.isValid())
        return;
    const QUrl url(FromProgramText(results_.Address(filter_->mapToSource(current).row())),
                   QUrl::TolerantMode);
    // QUrl gives the scheme in lower case, so an address typed with "HTTP" passes as well. Other
    // schemes are not handed to the desktop, which could start a different program for them.
    if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https"))
        QDesktopServices::openUrl(url);
}

void LinkCheckPanel::CopyAddresses() {
    QStringList addresses;
    // One address per line, in the order of the results and not in that of the selection.
    for (const int index : SelectedIndexes())
        addresses << FromProgramText(results_.Address(index));
    // Without a selection the clipboard keeps what it held.
    if (!addresses.isEmpty())
        QGuiApplication::clipboard()->setText(addresses.join('\n'));
}

} // namespace quillory
