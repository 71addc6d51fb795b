#pragma once

#include "linkcheck/CheckResult.h"
#include "linkcheck/HostQueue.h"
#include "linkcheck/HttpTransfers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace quillory {

struct CheckOptions {
    // For each address: the time its own requests may take, each counted from the moment it is
    // sent. A wait in the queue for a free slot, or for a host's Retry-After, does not count.
    int timeoutMs = 10000;
    int maxInFlight = 8; // requests open at once, in all
    int maxPerHost = 2;  // requests open at once to one host (host and port)
    int maxRedirects = 10;
    int maxRetryWaitMs = 60000;        // the longest Retry-After waited for
    qsizetype maxHeadBytes = 64 << 10; // an answer's head, interim answers included
};

// Checks web addresses in the background of the event loop: a HEAD request for each, a GET
// where HEAD fails or is answered with an error, redirects followed by hand so that loops and
// long chains are seen. Politeness: at most maxPerHost requests to one host and maxInFlight in
// all, a slot given back only once its connection is closed or idle again; an address's next
// request (the next hop, the GET after HEAD) goes ahead of addresses not yet started on its
// host. A host that asks for a pause (429 or 503 with Retry-After) gets it, and is asked again
// once. Certificate errors end a check as unreachable; they are never ignored.
class LinkChecker : public QObject {
    Q_OBJECT
public:
    explicit LinkChecker(QObject* parent = nullptr);
    ~LinkChecker() override;

    void setOptions(const CheckOptions& options) { options_ = options; }
    const CheckOptions& options() const { return options_; }

    // Starts checking addresses (a check already running is cancelled first). Each address gets
    // exactly one `checked` with its position in the list, in whatever order the answers come,
    // then `finished` follows the last; an empty list finishes at once.
    void Start(const QStringList& addresses);
    // Stops at once: every open request is aborted, its connection closed, and nothing more is
    // reported. Addresses not yet answered get no result.
    void Cancel();

    bool IsRunning() const { return running_; }
    int Total() const { return static_cast<int>(jobs_.size()); }
    int Done() const { return done_; }
    // Requests open now (for tests of the limits).
    int InFlight() const { return queue_.Open(); }

signals:
    void checked(int index, const quillory::CheckResult& result);
    void finished();

private:
    struct Job {
        QUrl start;
        QUrl url; // where the next request goes
        QSet<QUrl> seen;
        int redirects = 0;
        bool useGet = false;
        bool waited = false; // asked again after a Retry-After
        int status = 0;
        qint64 spentMs = 0; // in requests so far
        QElapsedTimer sent; // the open request's
        QString host;       // whose slot the open request holds
        bool holding = false;
        bool done = false;
    };

    // Puts the job in its host's queue: at the back for a first request, at the front for a
    // next one.
    void Enqueue(int index, bool next);
    void Pump();
    void Send(int index);
    void Release(Job& job);
    void Answered(int index, const HttpResponse& response);
    void Conclude(int index, const HttpResponse& response);
    // Asks again for the job's address, or reports the timeout when its time is spent.
    void Again(int index);
    void Pause(const QString& host, int ms);
    // Reports the address's result. False when a handler of the report cancelled or restarted
    // the run: the caller then touches nothing more.
    bool Finish(int index, CheckResult result);
    bool TimedOut(int index);

    CheckOptions options_;
    HttpTransfers* transfers_;
    std::vector<Job> jobs_;
    HostQueue queue_;
    QSet<QString> stillBusy_; // hosts that answered 429 or 503 again after a wait they asked for
    int done_ = 0;
    bool running_ = false;
    unsigned generation_ = 0; // a Cancel or Start makes callbacks of earlier runs stale
};

} // namespace quillory
