#pragma once

#include "linkcheck/CheckResult.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

// The results of one link check, kept by address text (the links file's own bytes): a link
// shows the result of its address whatever was edited, moved or undone since. Nothing of this
// is written into the links file. Beside the results of this run it holds the ones remembered
// from earlier checks (CheckMemory), until the address is asked again.
class CheckResults {
public:
    // A new check of these distinct addresses, none answered yet; or, with `remembered` (one
    // per address), nothing asked yet and the results remembered from earlier checks shown.
    void Begin(std::vector<std::string> addresses,
               std::vector<std::optional<CheckResult>> remembered = {});
    // A check of only the addresses at these indexes: their results go until Set brings new
    // ones; the others' stay.
    void AskAgain(const std::vector<int>& indexes);
    // A result of this run.
    void Set(int index, const CheckResult& result);
    void Clear();
    // The address at index now stands for `address`, whose result is `result`: its links were
    // given the address they moved to. The old address's result is still found (Find), for links
    // that get it back (an undo), until the results begin afresh.
    void Readdress(int index, std::string address, const CheckResult& result);
    // One more address, with its result (as remembered, not of the last check); gives its index.
    int Append(std::string address, const CheckResult& result);

    int Count() const { return static_cast<int>(addresses_.size()); }
    int Answered() const { return answered_; }
    // How many addresses the last check asked (0 when none was made since Begin), and how many
    // of them it has answered.
    int Asked() const { return asked_; }
    int AnsweredAsked() const { return answeredAsked_; }
    // How many of the results shown are remembered from earlier checks, not of this run; the
    // checkedAt of the oldest and of the newest of them (0 and 0 when there are none).
    int Remembered() const { return answered_ - answeredAsked_; }
    std::pair<qint64, qint64> RememberedSpan() const;
    const std::string& Address(int index) const { return addresses_[Slot(index)]; }
    const std::optional<CheckResult>& Result(int index) const { return results_[Slot(index)]; }
    // The index of an address text, or -1.
    int IndexOf(std::string_view address) const;
    // The result for an address text, or nullptr when it has none (yet).
    const CheckResult* Find(std::string_view address) const;
    // How many addresses have each outcome.
    int CountOf(CheckOutcome outcome) const;
    // The indexes of the addresses whose result IsUnsettled, in order.
    std::vector<int> Unsettled() const;

private:
    void IndexAddresses();
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

    std::vector<std::string> addresses_;
    std::vector<std::optional<CheckResult>> results_;
    std::vector<bool> ofThisRun_;                     // the result came from the last check
    std::unordered_map<std::string_view, int> index_; // views into addresses_
    // The results of addresses that Readdress took the rows of.
    std::unordered_map<std::string, CheckResult> former_;
    int answered_ = 0;
    int asked_ = 0;
    int answeredAsked_ = 0;
};

} // namespace quillory
