/*
 * Holds the addresses of a check and their results in parallel vectors, one row per address, with
 * an index from address text to row. Begin fills the rows, with remembered results where there are
 * any; AskAgain empties those to be checked anew, and Set fills them as answers arrive. The
 * counters are kept in step with each change instead of being recounted. The index holds views
 * into the stored addresses, so whatever moves or rewrites an address must also mend the index.
 */
#include "linkcheck/CheckResults.h"

#include <algorithm>

namespace quillory {

void CheckResults::Begin(std::vector<std::string> addresses,
                         std::vector<std::optional<CheckResult>> remembered) {
    Clear();
    addresses_ = std::move(addresses);
    // Remembered results are used only when there is exactly one per address. Then nothing counts
    // as asked until AskAgain names the rows; otherwise every row starts empty and is asked.
    if (remembered.size() == addresses_.size()) {
        results_ = std::move(remembered);
        answered_ = static_cast<int>(std::ranges::count_if(
            results_, [](const std::optional<CheckResult>& r) { return r.has_value(); }));
    } else {
        results_.resize(addresses_.size());
        asked_ = Count();
    }
    ofThisRun_.assign(addresses_.size(), false);
    IndexAddresses();
}

void CheckResults::IndexAddresses() {
    index_.clear();
    index_.reserve(addresses_.size());
    // emplace keeps an existing entry, so an address that occurs twice is found at its first row.
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        index_.emplace(addresses_[i], static_cast<int>(i));
}

void CheckResults::Readdress(int index, std::string address, const CheckResult& result) {
    std::string& slot = addresses_[Slot(index)];
    // The old address's result is set aside, so that Find still answers for it once the row bears
    // another address.
    if (const std::optional<CheckResult>& old = results_[Slot(index)])
        former_.insert_or_assign(slot, *old);
    // The entry must go before the text is overwritten, since its key is a view of that text. An
    // entry that belongs to another row stays.
    if (const auto found = index_.find(slot); found != index_.end() && found->second == index)
        index_.erase(found);
    slot = std::move(address);
    // Where another row has the address already, the address's result stays that row's.
    index_.emplace(slot, index);
    if (!results_[Slot(index)])
        ++answered_;
    results_[Slot(index)] = result;
}

int CheckResults::Append(std::string address, const CheckResult& result) {
    // The index holds views of the addresses, which a growing vector moves.
    const bool moves = addresses_.size() == addresses_.capacity();
    addresses_.push_back(std::move(address));
    results_.emplace_back(result);
    ofThisRun_.push_back(false);
    ++answered_;
    const int index = Count() - 1;
    if (moves)
        IndexAddresses();
    else
        index_.emplace(addresses_.back(), index);
    return index;
}

int CheckResults::IndexOf(std::string_view address) const {
    const auto found = index_.find(address);
    return found == index_.end() ? -1 : found->second;
}

void CheckResults::AskAgain(const std::vector<int>& indexes) {
    // Every result shown is remembered now, the last check's too.
    ofThisRun_.assign(addresses_.size(), false);
    answeredAsked_ = 0;
    asked_ = static_cast<int>(indexes.size());
    for (const int index : indexes) {
        std::optional<CheckResult>& slot = results_[Slot(index)];
        // Only a row that had a result lowers answered_. With 10 rows answered and 3 of them asked
        // again, answered_ falls to 7 and climbs back to 10 through Set.
        if (slot) {
            slot.reset();
            --answered_;
        }
    }
}

void CheckResults::Set(int index, const CheckResult& result) {
    std::optional<CheckResult>& slot = results_[Slot(index)];
    if (!slot)
        ++answered_;
    // A second result for the same row in one run replaces the first without counting again.
    if (!ofThisRun_[Slot(index)]) {
        ofThisRun_[Slot(index)] = true;
        ++answeredAsked_;
    }
    slot = result;
}

void CheckResults::Clear() {
    index_.clear();
    former_.clear();
    addresses_.clear();
    results_.clear();
    ofThisRun_.clear();
    answered_ = asked_ = answeredAsked_ = 0;
}

std::pair<qint64, qint64> CheckResults::RememberedSpan() const {
    qint64 oldest = 0, newest = 0;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const std::optional<CheckResult>& result = results_[i];
        if (!result || ofThisRun_[i] || result->checkedAt <= 0)
            continue;
        // 0 stands for no time found yet, so the first one is taken as it is; times 300, 100 and
        // 200 give {100, 300}, and no remembered times give {0, 0}.
        oldest = oldest ? std::min(oldest, result->checkedAt) : result->checkedAt;
        newest = std::max(newest, result->checkedAt);
    }
    return {oldest, newest};
}

// A row that bears the address decides, even when it has no result yet; former_ is asked only when
// no row is indexed under it. The pointer leads into the stored results, so it must not be kept
// across calls that change them.
const CheckResult* CheckResults::Find(std::string_view address) const {
    const auto found = index_.find(address);
    if (found == index_.end()) {
        const auto former = former_.find(std::string(address));
        return former == former_.end() ? nullptr : &former->second;
    }
    const std::optional<CheckResult>& result = results_[Slot(found->second)];
    return result ? &*result : nullptr;
}

int CheckResults::CountOf(CheckOutcome outcome) const {
    return static_cast<int>(std::count_if(results_.begin(), results_.end(), [&](const auto& r) {
        return r && r->outcome == outcome;
    }));
}

// Rows without a result are left out; the row numbers come in ascending order, in the form
// AskAgain takes.
std::vector<int> CheckResults::Unsettled() const {
    std::vector<int> indexes;
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (results_[i] && IsUnsettled(results_[i]->outcome))
            indexes.push_back(static_cast<int>(i));
    return indexes;
}

} // namespace quillory
