#pragma once

#include "linkcheck/CheckResult.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillory {

// The results of one link check, kept by address text (the links file's own bytes): a link
// shows the result of its address whatever was edited, moved or undone since. Nothing of this
// is written into the links file.
class CheckResults {
public:
    // A new check of these distinct addresses, none answered yet.
    void Begin(std::vector<std::string> addresses);
    void Set(int index, const CheckResult& result);
    void Clear();

    int Count() const { return static_cast<int>(addresses_.size()); }
    int Answered() const { return answered_; }
    const std::string& Address(int index) const { return addresses_[Slot(index)]; }
    const std::optional<CheckResult>& Result(int index) const { return results_[Slot(index)]; }
    // The result for an address text, or nullptr when it has none (yet).
    const CheckResult* Find(std::string_view address) const;
    // How many addresses have each outcome.
    int CountOf(CheckOutcome outcome) const;

private:
    static std::size_t Slot(int index) { return static_cast<std::size_t>(index); }

    std::vector<std::string> addresses_;
    std::vector<std::optional<CheckResult>> results_;
    std::unordered_map<std::string_view, int> index_; // views into addresses_
    int answered_ = 0;
};

} // namespace quillory
