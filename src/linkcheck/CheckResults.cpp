#include "linkcheck/CheckResults.h"

#include <algorithm>

namespace quillory {

void CheckResults::Begin(std::vector<std::string> addresses) {
    Clear();
    addresses_ = std::move(addresses);
    results_.resize(addresses_.size());
    index_.reserve(addresses_.size());
    for (std::size_t i = 0; i < addresses_.size(); ++i)
        index_.emplace(addresses_[i], static_cast<int>(i));
}

void CheckResults::Set(int index, const CheckResult& result) {
    std::optional<CheckResult>& slot = results_[Slot(index)];
    if (!slot)
        ++answered_;
    slot = result;
}

void CheckResults::Clear() {
    index_.clear();
    addresses_.clear();
    results_.clear();
    answered_ = 0;
}

const CheckResult* CheckResults::Find(std::string_view address) const {
    const auto found = index_.find(address);
    if (found == index_.end())
        return nullptr;
    const std::optional<CheckResult>& result = results_[Slot(found->second)];
    return result ? &*result : nullptr;
}

int CheckResults::CountOf(CheckOutcome outcome) const {
    return static_cast<int>(std::count_if(results_.begin(), results_.end(), [&](const auto& r) {
        return r && r->outcome == outcome;
    }));
}

} // namespace quillory
