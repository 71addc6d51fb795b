#pragma once

#include "bookmarks/PageTexts.h"
#include "linkcheck/HostQueue.h"
#include "linkcheck/HttpTransfers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <unordered_map>

namespace quillory {

struct FetchOptions {
    int timeoutMs = 10000; // for each address, its redirects included
    int maxInFlight = 8;   // requests open at once, in all
    int maxPerHost = 2;    // requests open at once to one host (host and port)
    int maxRedirects = 10;
    qsizetype bodyLimit = 512 << 10; // the most of a page read
};

// What reading a page gave: its texts, or why there are none.
struct PageAnswer {
    bool read = false; // a page of HTML came
    PageTexts texts;
    QString error; // when not read, in the user's words
};

// Reads the head of web pages in the background of the event loop, for their title and
// description: a GET for each address, its body read up to a limit, redirects followed hop by
// hop to http and https only. The requests are those of the link check (its User-Agent, its
// transfers) under the same politeness: at most maxPerHost at once to one host and maxInFlight
// in all, the others waiting their turn in order.
class PageFetcher : public QObject {
    Q_OBJECT
public:
    using Id = quint64;

    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    void setOptions(const FetchOptions& options) { options_ = options; }
    const FetchOptions& options() const { return options_; }

    // Starts reading the page at address: `answered` follows once with this id, from the event
    // loop (never from within Fetch), unless it is cancelled first.
    Id Fetch(const QString& address);
    // Stops every reading at once: nothing more is answered.
    void CancelAll();
    // Readings not yet answered.
    int Pending() const { return static_cast<int>(jobs_.size()); }

signals:
    void answered(quint64 id, const quillory::PageAnswer& answer);

private:
    struct Job {
        QUrl url;
        int redirects = 0;
        qint64 spentMs = 0;
        QString host; // whose slot the open request holds, when one is open
        QElapsedTimer sent;
    };

    void Pump();
    void Send(Id id);
    void Answered(Id id, const HttpResponse& response);
    void Finish(Id id, PageAnswer answer);

    FetchOptions options_;
    HttpTransfers* transfers_;
    std::unordered_map<Id, Job> jobs_;
    HostQueue queue_; // jobs waiting for a request: a next hop first, then oldest first
    Id next_ = 1;
};

// Reads the page at address and gives its texts, waiting in an event loop of its own (for a
// program without a window, or a script); nothing when no page of HTML came within timeoutMs.
std::optional<PageTexts> FetchPageTexts(const QString& address, int timeoutMs = 10000,
                                        QString* error = nullptr);

} // namespace quillory

Q_DECLARE_METATYPE(quillory::PageAnswer)
