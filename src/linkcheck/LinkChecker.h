#pragma once

#include "linkcheck/CheckResult.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace quillory {

struct CheckOptions {
    int timeoutMs = 10000; // for each address, from its first request to its answer
    int maxInFlight = 8;   // requests open at once, in all
    int maxPerHost = 2;    // requests open at once to one host
    int maxRedirects = 10;
};

// Checks web addresses in the background of the event loop: a HEAD request for each, GET where
// HEAD is refused or fails oddly, redirects followed by hand so that loops and long chains are
// seen. Politeness: at most maxPerHost requests to one host and maxInFlight in all. Certificate
// errors end a check as unreachable; they are never ignored.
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
    // Stops at once: every open request is aborted and nothing more is reported. Addresses not
    // yet answered get no result.
    void Cancel();

    bool IsRunning() const { return running_; }
    int Total() const { return static_cast<int>(jobs_.size()); }
    int Done() const { return done_; }
    // Requests open now (for tests of the limits).
    int InFlight() const { return inFlight_; }
    QNetworkAccessManager* manager() const { return manager_; }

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
        int status = 0;
        QString host; // whose slot the open request holds
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr; // the address's time limit, from its first request
        bool holding = false;    // the open request counts against its host's slots
        QStringList sslErrors;
        bool done = false;
    };
    struct Host {
        int inFlight = 0;
        std::deque<int> waiting;
        bool queued = false; // in ready_
    };

    void Enqueue(int index);
    void MarkReady(const QString& host);
    void Pump();
    void Send(int index);
    void Release(Job& job);
    // The open request of job has its answer's head (or failed).
    void Answered(int index);
    void Conclude(int index, const QUrl& from, int status, const QByteArray& location,
                  const QString& reason);
    void TimedOut(int index);
    // Reports the address's result. False when a handler of the report cancelled or restarted
    // the run: the caller then touches nothing more.
    bool Finish(int index, CheckOutcome outcome, QString detail);
    // Lets go of the job's open request: aborted at once, or (from within one of the reply's
    // own signals) as soon as the event loop turns.
    void DropReply(Job& job, bool now = true);

    CheckOptions options_;
    QNetworkAccessManager* manager_;
    std::vector<Job> jobs_;
    QHash<QString, Host> hosts_;
    std::deque<QString> ready_; // hosts with a waiting job and a free slot
    int inFlight_ = 0;
    int done_ = 0;
    bool running_ = false;
    unsigned generation_ = 0; // a Cancel or Start makes callbacks of earlier runs stale
};

} // namespace quillory
