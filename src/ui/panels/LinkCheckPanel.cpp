#include "ui/panels/LinkCheckPanel.h"

#include "linkcheck/CheckResults.h"
#include "qt/Charset.h"
#include "ui/tree/KindPictures.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace quillory {

// One row per address of the check, answered or not; the filter shows only answered ones.
class CheckResultsModel : public QAbstractTableModel {
public:
    enum Column {
        ResultColumn,
        StatusColumn,
        AddressColumn,
        DetailColumn,
        CheckedColumn,
        ColumnCount
    };

    CheckResultsModel(const CheckResults& results, QObject* parent)
        : QAbstractTableModel(parent), results_(results) {}

    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : results_.Count();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Result", "Status", "Address", "Detail", "Checked"};
        return QString::fromLatin1(names[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const std::optional<CheckResult>& result = results_.Result(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            switch (index.column()) {
            case ResultColumn:
                return result ? result->Label() : QString();
            case StatusColumn:
                return result ? QString::number(result->status) : QString();
            case AddressColumn:
                return FromProgramText(results_.Address(index.row()));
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
    const CheckResults& results_;
};

namespace {

class ResultFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetMode(int mode) {
        mode_ = mode;
        invalidateFilter();
    }
    void SetResults(const CheckResults* results) { results_ = results; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        const std::optional<CheckResult>& result = results_->Result(row);
        if (!result)
            return false;
        switch (mode_) {
        case LinkCheckPanel::AllResults:
            return true;
        case LinkCheckPanel::Problems:
            return IsProblem(result->outcome);
        default:
            return static_cast<int>(result->outcome) == mode_ - LinkCheckPanel::OnlyOk;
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
    cboFilter_->addItems({"All results", "Needing attention", "ok", "redirected", "broken",
                          "unreachable", "timeout", "blocked"});
    show->setBuddy(cboFilter_);
    cmdUseNewAddress_ = new QPushButton("&Use New Address", this);
    cmdUseNewAddress_->setObjectName("cmdUseNewAddress");
    cmdUseNewAddress_->setToolTip("Give the selected moved links the address they now answer at");
    filterRow->addWidget(show);
    filterRow->addWidget(cboFilter_);
    filterRow->addStretch(1);
    filterRow->addWidget(cmdUseNewAddress_);
    layout->addLayout(filterRow);

    model_ = new CheckResultsModel(results_, this);
    auto* filter = new ResultFilter(this);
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
    lvResults_->setColumnWidth(CheckResultsModel::ResultColumn, 110);
    lvResults_->setColumnWidth(CheckResultsModel::StatusColumn, 50);
    lvResults_->setColumnWidth(CheckResultsModel::AddressColumn, 260);
    // The age stands beside the status, in sight in a narrow window; the detail, shown last,
    // takes the room that is left.
    lvResults_->horizontalHeader()->moveSection(CheckResultsModel::CheckedColumn,
                                                CheckResultsModel::StatusColumn + 1);
    lvResults_->setColumnWidth(CheckResultsModel::CheckedColumn, 90);
    layout->addWidget(lvResults_, 1);

    connect(cmdCancel_, &QPushButton::clicked, this, &LinkCheckPanel::cancelRequested);
    connect(cboFilter_, &QComboBox::currentIndexChanged, this,
            [filter](int mode) { filter->SetMode(mode); });
    connect(lvResults_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit addressChosen(results_.Address(filter_->mapToSource(current).row()));
            });
    connect(lvResults_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        emit addressActivated(results_.Address(filter_->mapToSource(index).row()));
    });
    connect(lvResults_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkCheckPanel::UpdateUseNewAddress);
    connect(cmdUseNewAddress_, &QPushButton::clicked, this, [this] {
        std::vector<std::pair<std::string, std::string>> moves;
        for (const int index : SelectedIndexes()) {
            const std::optional<CheckResult>& result = results_.Result(index);
            if (result && result->outcome == CheckOutcome::Redirected)
                moves.emplace_back(results_.Address(index), ToProgramText(result->finalAddress));
        }
        if (!moves.empty())
            emit newAddressesRequested(moves);
    });
    Clear([] {});
}

void LinkCheckPanel::Begin(const std::function<void()>& begin) {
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
    Ended(false);
    UpdateUseNewAddress();
}

void LinkCheckPanel::Clear(const std::function<void()>& clear) {
    model_->Reset(clear);
    prgCheck_->hide();
    cmdCancel_->hide();
    lblSummary_->setText("No links checked yet");
    lblSummary_->show();
    UpdateUseNewAddress();
}

void LinkCheckPanel::Answered(int index) {
    model_->RowChanged(index);
    prgCheck_->setValue(results_.AnsweredAsked());
}

void LinkCheckPanel::Ended(bool cancelled) {
    prgCheck_->hide();
    cmdCancel_->hide();
    ShowSummary(cancelled);
    lblSummary_->show();
}

void LinkCheckPanel::ShowSummary(bool cancelled) {
    QStringList counts;
    for (int i = 0; i < CheckOutcomeCount; ++i) {
        const auto outcome = static_cast<CheckOutcome>(i);
        if (const int n = results_.CountOf(outcome))
            counts << QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(OutcomeName(outcome)));
    }
    // When the remembered results shown were checked: "3 days ago", or "from 3 days ago to
    // 5 minutes ago".
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto [oldest, newest] = results_.RememberedSpan();
    const QString from = CheckedAgo(oldest, now), to = CheckedAgo(newest, now);
    const QString when = from == to ? from : QStringLiteral("from %1 to %2").arg(from, to);
    QString checked;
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
        checked = cancelled ? QStringLiteral("Cancelled after %1 of %2 addresses")
                                  .arg(results_.AnsweredAsked())
                                  .arg(results_.Asked())
                  : results_.Asked() == results_.Count()
                      ? QStringLiteral("%1 addresses checked").arg(results_.Count())
                      : QStringLiteral("%1 addresses checked again").arg(results_.Asked());
        if (results_.Remembered() > 0) {
            checked += QStringLiteral(", %1 remembered").arg(results_.Remembered());
            if (!when.isEmpty())
                checked += ", checked " + when;
        }
    }
    lblSummary_->setText(counts.isEmpty() ? checked : checked + ": " + counts.join(", "));
}

std::vector<int> LinkCheckPanel::SelectedIndexes() const {
    std::set<int> rows;
    for (const QModelIndex& index : lvResults_->selectionModel()->selectedRows())
        rows.insert(filter_->mapToSource(index).row());
    return {rows.begin(), rows.end()};
}

void LinkCheckPanel::UpdateUseNewAddress() {
    bool any = false;
    for (const int index : SelectedIndexes()) {
        const std::optional<CheckResult>& result = results_.Result(index);
        any = any || (result && result->outcome == CheckOutcome::Redirected);
    }
    cmdUseNewAddress_->setEnabled(any);
}

} // namespace quillory
