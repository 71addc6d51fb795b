#include "linkcheck/HttpTransfers.h"

#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace quillory {

struct HttpTransfers::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    bool get = false;
    qsizetype maxHeadBytes = 0;
    qsizetype headBytes = 0;
    qsizetype bodyLimit = 0;
    QByteArray body;
    bool bodyCut = false;
    bool headComplete = false; // the final answer's head is in
    bool tooLarge = false;
    QByteArray reason; // of the answer being read
    Done done;
    char error[CURL_ERROR_SIZE] = {};
};

struct HttpTransfers::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// The C callbacks curl calls, passed on to the object they belong to.
struct CurlCallbacks {
    static int Socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<HttpTransfers*>(self)->WatchSocket(static_cast<int>(socket), what);
        return 0;
    }

    static int Timer(CURLM*, long timeoutMs, void* self) {
        QTimer* timer = static_cast<HttpTransfers*>(self)->timer_;
        if (timeoutMs < 0)
            timer->stop();
        else
            timer->start(static_cast<int>(std::min<long>(timeoutMs, 1 << 30)));
        return 0;
    }

    // Each line of each answer's head, interim answers ("100 Continue") included. The head's
    // size is counted over all of them; a GET ends here, once the final head is complete.
    static std::size_t Header(char* data, std::size_t size, std::size_t count, void* pointer) {
        auto& transfer = *static_cast<HttpTransfers::Transfer*>(pointer);
        const std::size_t length = size * count;
        transfer.headBytes += static_cast<qsizetype>(length);
        if (transfer.headBytes > transfer.maxHeadBytes) {
            transfer.tooLarge = true;
            return 0;
        }
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // "HTTP/1.1 404 Not Found": the reason is what follows the code.
            const QList<QByteArray> words = line.split(' ');
            transfer.reason =
                words.size() > 2 ? line.mid(words[0].size() + words[1].size() + 2) : QByteArray();
            return length;
        }
        if (line.isEmpty()) {
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200) {
                transfer.headComplete = true;
                // All that was wanted, unless a page's body is read; the connection closes.
                if (transfer.get && (transfer.bodyLimit <= 0 || status >= 300))
                    return 0;
            }
        }
        return length;
    }

    // A body is wanted only by a GET that reads the page: HEAD has none, and any other GET ends
    // with its head. A page is read up to its limit, and only when it is HTML or says nothing of
    // its type (to be told by its bytes).
    static std::size_t Body(char* data, std::size_t size, std::size_t count, void* pointer) {
        auto& transfer = *static_cast<HttpTransfers::Transfer*>(pointer);
        if (transfer.bodyLimit <= 0 || !transfer.headComplete)
            return 0;
        if (transfer.body.isEmpty()) {
            const QByteArray type = HeaderType(transfer.easy);
            if (!type.isEmpty() && type != "text/html" && type != "application/xhtml+xml")
                return 0;
        }
        const qsizetype length = static_cast<qsizetype>(size * count);
        const qsizetype room = transfer.bodyLimit - transfer.body.size();
        if (length > room) {
            transfer.body.append(data, room);
            transfer.bodyCut = true;
            return 0; // the limit is reached: the read ends here
        }
        transfer.body.append(data, length);
        return static_cast<std::size_t>(length);
    }

    // The media type of the answer's Content-Type, lower-cased, without its parameters.
    static QByteArray HeaderType(CURL* easy) {
        curl_header* header = nullptr;
        if (curl_easy_header(easy, "Content-Type", 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
            !header)
            return {};
        return QByteArray(header->value).split(';').value(0).trimmed().toLower();
    }
};

namespace {

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header of the final answer; one sent more than once, its values joined by ", " as HTTP
// reads them.
QByteArray HeaderValue(CURL* easy, const char* name) {
    QByteArray value;
    curl_header* header = nullptr;
    for (std::size_t index = 0;
         curl_easy_header(easy, name, index, CURLH_HEADER, -1, &header) == CURLHE_OK && header;
         ++index) {
        if (!value.isEmpty())
            value += ", ";
        value += QByteArray(header->value).trimmed();
        if (index + 1 >= header->amount)
            break;
    }
    return value;
}

QString ErrorText(CURL* easy, CURLcode code, const char* buffer) {
    if (code == CURLE_COULDNT_CONNECT) {
        long error = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
        if (error)
            return QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
    }
    if (code == CURLE_COULDNT_RESOLVE_HOST) {
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        CURLU* parsed = curl_url();
        char* host = nullptr;
        QString text = QStringLiteral("Host not found");
        if (url && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            text = QStringLiteral("Host %1 not found").arg(QString::fromUtf8(host));
        curl_free(host);
        curl_url_cleanup(parsed);
        return text;
    }
    if (code == CURLE_GOT_NOTHING)
        return QStringLiteral("The server closed the connection without an answer");
    if (buffer[0])
        return QString::fromUtf8(buffer);
    return QString::fromUtf8(curl_easy_strerror(code));
}

} // namespace

HttpTransfers::HttpTransfers(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    InitialiseCurl();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    OpenMulti();
}

HttpTransfers::~HttpTransfers() {
    Close();
}

void HttpTransfers::OpenMulti() {
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::Socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::Timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(maxConnections_));
}

void HttpTransfers::SetMaxConnections(int connections) {
    maxConnections_ = connections;
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, static_cast<long>(connections));
}

void HttpTransfers::Close() {
    AbortAll();
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
    timer_->stop();
    for (auto& [socket, watch] : watches_)
        for (QSocketNotifier* notifier : {watch->read, watch->write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    watches_.clear();
}

void HttpTransfers::CloseAll() {
    Close();
    OpenMulti();
}

HttpTransfers::Id HttpTransfers::Start(const HttpRequest& request, Done done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = next_++;
    transfer->get = request.get;
    transfer->maxHeadBytes = request.maxHeadBytes;
    transfer->bodyLimit = request.get ? request.bodyLimit : 0;
    transfer->done = std::move(done);
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    if (request.get)
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    if (transfer->bodyLimit > 0)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // the checker follows, hop by hop
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Straight to the server, as a browser without a proxy would go.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(transfer->id));
    const Id id = transfer->id;
    transfers_.emplace(id, std::move(transfer));
    curl_multi_add_handle(multi_, easy);
    return id;
}

void HttpTransfers::Remove(Transfer& transfer) {
    curl_multi_remove_handle(multi_, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
}

void HttpTransfers::Abort(Id id) {
    const auto found = transfers_.find(id);
    if (found == transfers_.end())
        return;
    const std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    // Removed before its end, the transfer's connection is closed, not put back in the pool.
    Remove(*transfer);
}

void HttpTransfers::AbortAll() {
    while (!transfers_.empty())
        Abort(transfers_.begin()->first);
}

void HttpTransfers::WatchSocket(int socket, int what) {
    auto found = watches_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found != watches_.end()) {
            // Possibly from within one of these notifiers' own signals: they go once it returns.
            for (QSocketNotifier* notifier : {found->second->read, found->second->write}) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
            watches_.erase(found);
        }
        return;
    }
    if (found == watches_.end()) {
        auto created = std::make_unique<Watch>();
        created->read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        created->write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(created->read, &QSocketNotifier::activated, this,
                [this, socket] { Act(socket, CURL_CSELECT_IN); });
        connect(created->write, &QSocketNotifier::activated, this,
                [this, socket] { Act(socket, CURL_CSELECT_OUT); });
        found = watches_.emplace(socket, std::move(created)).first;
    }
    found->second->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    found->second->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void HttpTransfers::Act(int socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, static_cast<curl_socket_t>(socket), events, &running);
    Collect();
}

void HttpTransfers::Collect() {
    // First every message, then the callbacks: a callback may start or abort requests.
    std::vector<std::pair<Id, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* id = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &id);
        finished.emplace_back(reinterpret_cast<Id>(id), message->data.result);
    }
    for (const auto& [id, code] : finished) {
        const auto found = transfers_.find(id);
        if (found == transfers_.end())
            continue; // aborted by an earlier callback
        const std::unique_ptr<Transfer> transfer = std::move(found->second);
        transfers_.erase(found);
        HttpResponse response;
        response.curlCode = code;
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        // A page's body that did not come within the time is no answer: what came may be any part.
        const bool bodyTimedOut = transfer->bodyLimit > 0 && code == CURLE_OPERATION_TIMEDOUT;
        if (transfer->headComplete && !bodyTimedOut) {
            response.status = static_cast<int>(status);
            response.reason = transfer->reason;
            response.location = HeaderValue(transfer->easy, "Location");
            response.retryAfter = HeaderValue(transfer->easy, "Retry-After");
            response.server = HeaderValue(transfer->easy, "Server");
            response.cfMitigated = HeaderValue(transfer->easy, "cf-mitigated");
            response.contentType = HeaderValue(transfer->easy, "Content-Type");
            response.body = std::move(transfer->body);
            response.bodyCut = transfer->bodyCut;
        } else if (transfer->tooLarge) {
            response.failure = HttpResponse::Failure::HeadTooLarge;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            response.failure = HttpResponse::Failure::Timeout;
        } else {
            response.failure = HttpResponse::Failure::Other;
            response.error = code == CURLE_OK ? QStringLiteral("The server gave no answer")
                                              : ErrorText(transfer->easy, code, transfer->error);
        }
        Remove(*transfer);
        transfer->done(response);
    }
}

} // namespace quillory
