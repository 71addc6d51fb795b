/*
 * Shares request slots among hosts in turn. Add, Release and the end of a pause put a host at the
 * back of ready_ if it could send now; Take pops the front host, tests it again and, after taking
 * a request, lines it up once more. The ready flag keeps a host from standing in the line twice,
 * and each id taken needs one Release, or its slot stays occupied.
 */
#include "linkcheck/HostQueue.h"

#include <algorithm>

namespace quillory {

void HostQueue::Clear() {
    hosts_.clear();
    ready_.clear();
    open_ = 0;
}

void HostQueue::Add(const QString& host, Id id, bool front) {
    Host& h = hosts_[host];
    if (front)
        h.waiting.push_front(id);
    else
        h.waiting.push_back(id);
    MarkReady(host);
}

void HostQueue::MarkReady(const QString& host) {
    Host& h = hosts_[host];
    if (!h.ready && !h.waiting.empty() && h.open < perHost_ && h.pausedUntil <= clock_.elapsed()) {
        ready_.push_back(host);
        h.ready = true;
    }
}

std::optional<std::pair<QString, HostQueue::Id>> HostQueue::Take() {
    while (open_ < inAll_ && !ready_.empty()) {
        const QString host = ready_.front();
        ready_.pop_front();
        Host& h = hosts_[host];
        h.ready = false;
        if (h.waiting.empty() || h.open >= perHost_ || h.pausedUntil > clock_.elapsed())
            continue; // paused or full since it was marked; marked again when that ends
        const Id id = h.waiting.front();
        h.waiting.pop_front();
        ++h.open;
        ++open_;
        MarkReady(host); // its next request waits for the other hosts' turns
        return std::pair{host, id};
    }
    return std::nullopt;
}

void HostQueue::Release(const QString& host) {
    Host& h = hosts_[host];
    --h.open;
    --open_;
    MarkReady(host);
}

void HostQueue::Pause(const QString& host, int ms) {
    Host& h = hosts_[host];
    // The later end wins: with 5000 ms left, a new pause of 1000 ms changes nothing.
    h.pausedUntil = std::max(h.pausedUntil, clock_.elapsed() + ms);
}

} // namespace quillory
