#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;
class QTimer;

namespace quillory {

// One request of the link check: HEAD, or a GET that ends as soon as the answer's head is in; or
// a GET that reads a page's body, up to bodyLimit bytes.
struct HttpRequest {
    QByteArray url; // fully encoded
    bool get = false;
    QByteArray userAgent;
    int timeoutMs = 10000;             // for this request, from the moment it is made
    qsizetype maxHeadBytes = 64 << 10; // the answer's head, interim answers included
    // With get, more than 0: the body of a 2xx answer of type text/html (or of no type) is read,
    // decoded from any compression, and the transfer ends once this many bytes are in. Any other
    // answer ends with its head, as without it.
    qsizetype bodyLimit = 0;
};

// What came of a request: the final answer's head, or why there is none.
struct HttpResponse {
    enum class Failure {
        None,         // status and headers are in
        Timeout,      // no complete head within the request's time
        HeadTooLarge, // the head went on past its limit
        Other,        // no answer: see curlCode and error
    };
    Failure failure = Failure::None;
    int curlCode = 0;
    QString error; // in the words of the system or the TLS library
    int status = 0;
    QByteArray reason;
    // The final answer's headers the check looks at.
    QByteArray location, retryAfter, server, cfMitigated, contentType;
    // A body read (bodyLimit): at most that many bytes, cut there when the page went on.
    QByteArray body;
    bool bodyCut = false;
};

// HTTP requests over libcurl's multi interface, driven by the Qt event loop: curl's sockets are
// watched with socket notifiers and its timeouts with a timer, so that nothing blocks and
// everything happens on the thread that owns this object. Connections are kept and reused by
// curl; a request that ends before its answer did (aborted, timed out, cut after its head)
// closes its connection, so the server is not left working for nobody.
class HttpTransfers : public QObject {
public:
    using Done = std::function<void(const HttpResponse&)>;
    using Id = quint64;

    explicit HttpTransfers(QObject* parent = nullptr);
    ~HttpTransfers() override;

    // Makes the request at once. `done` is called exactly once, from the event loop, after the
    // request's connection is closed or back in the pool; never for a request aborted first.
    Id Start(const HttpRequest& request, Done done);
    // Ends the request now, closing its connection; `done` is not called.
    void Abort(Id id);
    void AbortAll();
    // Aborts every request and closes every connection, idle ones too.
    void CloseAll();
    // Connections kept, open and idle, over all hosts: beyond it the oldest idle one is closed.
    // It should exceed the requests made at once, or connections cannot be reused.
    void SetMaxConnections(int connections);
    // Requests made and not yet done.
    int Open() const { return static_cast<int>(transfers_.size()); }

private:
    struct Transfer;
    struct Watch;
    friend struct CurlCallbacks;

    void OpenMulti();
    void Close();
    void WatchSocket(int socket, int what);
    void Act(int socket, int events);
    // Hands the finished requests over to their callers.
    void Collect();
    void Remove(Transfer& transfer);

    void* multi_;
    QTimer* timer_;
    std::unordered_map<Id, std::unique_ptr<Transfer>> transfers_;
    std::unordered_map<int, std::unique_ptr<Watch>> watches_; // curl's sockets
    Id next_ = 1;
    int maxConnections_ = 24;
};

} // namespace quillory
