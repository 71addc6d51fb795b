#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <deque>
#include <optional>
#include <utility>

namespace quillory {

// The requests waiting for a slot, host by host: at most perHost open at once to one host (host
// and port) and inAll in all. Hosts with a request waiting and a slot free take turns, one
// request each round, so that no host's queue holds up another's. Linear in the requests: each
// is queued, taken and released once.
class HostQueue {
public:
    using Id = quint64;

    HostQueue() { clock_.start(); }

    void SetLimits(int perHost, int inAll) {
        perHost_ = perHost;
        inAll_ = inAll;
    }
    // Forgets every request, waiting or open, and every pause.
    void Clear();

    // Queues a request for host: at the back, or at the front for the next request of one
    // already begun (a redirect's next hop), which goes ahead of those not yet started.
    void Add(const QString& host, Id id, bool front);
    // The next request that may go now, with its host, its slot taken; nothing when none may.
    std::optional<std::pair<QString, Id>> Take();
    // The slot of a request to host is free again.
    void Release(const QString& host);

    // Leaves host alone for ms: none of its requests is taken before Resume after that time.
    void Pause(const QString& host, int ms);
    // The host's pause is over (called once its time has passed).
    void Resume(const QString& host) { MarkReady(host); }

    // Requests open now, in all.
    int Open() const { return open_; }

private:
    struct Host {
        int open = 0;
        std::deque<Id> waiting;
        qint64 pausedUntil = 0; // on clock_
        bool ready = false;     // in ready_
    };
    void MarkReady(const QString& host);

    int perHost_ = 2;
    int inAll_ = 8;
    QHash<QString, Host> hosts_;
    std::deque<QString> ready_; // hosts with a request waiting and a slot free, in turn
    int open_ = 0;
    QElapsedTimer clock_;
};

} // namespace quillory
