#include "linkcheck/LinkChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <utility>

#if QT_CONFIG(ssl)
#include <QSslError>
#endif

namespace quillory {

namespace {

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// Failures after which a GET may still get an answer where HEAD got none: servers that drop or
// garble HEAD. Failures to reach the server at all are not among them.
bool IsOddFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return false;
    default:
        return true;
    }
}

QUrl WithoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

} // namespace

LinkChecker::LinkChecker(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    qRegisterMetaType<CheckResult>();
    // Redirects are followed here, one by one, to see loops and count them.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LinkChecker::~LinkChecker() {
    Cancel();
}

void LinkChecker::Start(const QStringList& addresses) {
    Cancel();
    const unsigned generation = generation_;
    jobs_.resize(static_cast<std::size_t>(addresses.size()));
    running_ = true;
    for (int i = 0; i < static_cast<int>(addresses.size()); ++i) {
        Job& job = jobs_[static_cast<std::size_t>(i)];
        job.start = QUrl(addresses[i].trimmed(), QUrl::TolerantMode);
        job.url = job.start;
        if (!IsWebUrl(job.url)) {
            if (!Finish(i, CheckOutcome::Broken, QStringLiteral("Not a valid web address")))
                return;
            continue;
        }
        job.seen.insert(WithoutFragment(job.url));
        Enqueue(i);
    }
    if (generation != generation_)
        return;
    if (done_ == Total() && running_) {
        running_ = false;
        emit finished();
        return;
    }
    Pump();
}

void LinkChecker::Cancel() {
    ++generation_;
    for (Job& job : jobs_) {
        DropReply(job);
        if (job.timer) {
            job.timer->stop();
            job.timer->deleteLater();
        }
    }
    jobs_.clear();
    hosts_.clear();
    ready_.clear();
    inFlight_ = 0;
    done_ = 0;
    running_ = false;
}

void LinkChecker::Enqueue(int index) {
    const QString host = jobs_[static_cast<std::size_t>(index)].url.host();
    hosts_[host].waiting.push_back(index);
    MarkReady(host);
}

void LinkChecker::MarkReady(const QString& host) {
    Host& h = hosts_[host];
    if (!h.queued && !h.waiting.empty() && h.inFlight < options_.maxPerHost) {
        ready_.push_back(host);
        h.queued = true;
    }
}

void LinkChecker::Pump() {
    while (inFlight_ < options_.maxInFlight && !ready_.empty()) {
        const QString host = ready_.front();
        ready_.pop_front();
        Host& h = hosts_[host];
        h.queued = false;
        // Hosts take turns: one request each round, up to their limit.
        while (!h.waiting.empty() && h.inFlight < options_.maxPerHost) {
            const int index = h.waiting.front();
            h.waiting.pop_front();
            if (jobs_[static_cast<std::size_t>(index)].done)
                continue; // timed out while it waited
            Send(index);
            break;
        }
        MarkReady(host);
    }
}

void LinkChecker::Send(int index) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    const unsigned generation = generation_;
    job.host = job.url.host();
    ++hosts_[job.host].inFlight;
    ++inFlight_;
    job.holding = true;
    if (!job.timer) {
        job.timer = new QTimer(this);
        job.timer->setSingleShot(true);
        connect(job.timer, &QTimer::timeout, this, [this, index, generation] {
            if (generation == generation_)
                TimedOut(index);
        });
        job.timer->start(options_.timeoutMs);
    }

    QNetworkRequest request(job.url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quillory/" QUILLORY_VERSION));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    job.reply = job.useGet ? manager_->get(request) : manager_->head(request);
    job.sslErrors.clear();
    QNetworkReply* reply = job.reply;
    // The head of the answer says all: a GET stops there rather than fetch the page.
    if (job.useGet)
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, index, generation, reply] {
            if (generation == generation_ &&
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                Answered(index);
        });
    connect(reply, &QNetworkReply::finished, this, [this, index, generation] {
        if (generation == generation_)
            Answered(index);
    });
#if QT_CONFIG(ssl)
    connect(reply, &QNetworkReply::sslErrors, this,
            [this, index, generation](const QList<QSslError>& errors) {
                if (generation != generation_)
                    return;
                for (const QSslError& error : errors)
                    jobs_[static_cast<std::size_t>(index)].sslErrors << error.errorString();
            });
#endif
}

void LinkChecker::DropReply(Job& job, bool now) {
    if (!job.reply)
        return;
    QNetworkReply* reply = std::exchange(job.reply, nullptr);
    reply->disconnect(this);
    // A reply may not be aborted from within its own signals: from there, the abort waits for
    // the event loop.
    if (now && reply->isRunning())
        reply->abort();
    else if (reply->isRunning())
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    reply->deleteLater();
}

void LinkChecker::Release(Job& job) {
    if (!std::exchange(job.holding, false))
        return;
    --hosts_[job.host].inFlight;
    --inFlight_;
    MarkReady(job.host);
}

void LinkChecker::Answered(int index) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    QNetworkReply* reply = job.reply;
    if (!reply || job.done)
        return;
    const unsigned generation = generation_;
    const QVariant statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusCode.isValid() ? statusCode.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    const QByteArray location = reply->rawHeader("Location");
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    QString errorText = reply->errorString();
    if (!job.sslErrors.isEmpty())
        errorText = job.sslErrors.join(QStringLiteral("; "));
    const QUrl from = job.url;
    DropReply(job, false);
    Release(job);

    if (status > 0) {
        Conclude(index, from, status, location, reason);
    } else if (!job.useGet && IsOddFailure(error)) {
        job.useGet = true;
        Enqueue(index);
    } else if (error == QNetworkReply::TimeoutError) {
        if (!Finish(index, CheckOutcome::Timeout, errorText))
            return;
    } else {
        if (error == QNetworkReply::NoError)
            errorText = QStringLiteral("The server gave no answer");
        if (!Finish(index, CheckOutcome::Unreachable, errorText))
            return;
    }
    if (generation == generation_)
        Pump();
}

void LinkChecker::Conclude(int index, const QUrl& from, int status, const QByteArray& location,
                           const QString& reason) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    job.status = status;
    if ((status == 405 || status == 501) && !job.useGet) {
        job.useGet = true; // HEAD refused: ask again with GET
        Enqueue(index);
        return;
    }
    if (IsRedirect(status)) {
        if (location.isEmpty()) {
            Finish(index, CheckOutcome::Broken, QStringLiteral("Redirect without a new address"));
            return;
        }
        QUrl next = from.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (!next.hasFragment() && job.start.hasFragment())
            next.setFragment(job.start.fragment());
        if (!IsWebUrl(next)) {
            Finish(index, CheckOutcome::Broken,
                   QStringLiteral("Redirected to an address that cannot be checked: %1")
                       .arg(next.toString()));
            return;
        }
        if (job.seen.contains(WithoutFragment(next))) {
            Finish(index, CheckOutcome::Broken, QStringLiteral("Redirect loop"));
            return;
        }
        if (job.redirects >= options_.maxRedirects) {
            Finish(index, CheckOutcome::Broken,
                   QStringLiteral("Too many redirects (more than %1)").arg(options_.maxRedirects));
            return;
        }
        ++job.redirects;
        job.seen.insert(WithoutFragment(next));
        job.url = next;
        Enqueue(index);
        return;
    }
    if (status >= 200 && status < 300) {
        if (job.redirects == 0)
            Finish(index, CheckOutcome::Ok, {});
        else
            Finish(index, CheckOutcome::Redirected, job.url.toString(QUrl::FullyEncoded));
        return;
    }
    Finish(index, CheckOutcome::Broken,
           reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : reason);
}

void LinkChecker::TimedOut(int index) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    if (job.done)
        return;
    const unsigned generation = generation_;
    DropReply(job);
    Release(job);
    const double seconds = options_.timeoutMs / 1000.0;
    if (Finish(index, CheckOutcome::Timeout,
               QStringLiteral("No answer within %1 second%2")
                   .arg(seconds)
                   .arg(seconds == 1 ? "" : "s")) &&
        generation == generation_)
        Pump();
}

bool LinkChecker::Finish(int index, CheckOutcome outcome, QString detail) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    job.done = true;
    if (job.timer) {
        job.timer->stop();
        job.timer->deleteLater();
        job.timer = nullptr;
    }
    ++done_;
    CheckResult result;
    result.outcome = outcome;
    result.status = job.status;
    if (outcome == CheckOutcome::Redirected)
        result.finalAddress = std::move(detail);
    else
        result.error = std::move(detail);
    result.trivial = outcome == CheckOutcome::Redirected &&
                     IsTrivialMove(job.start.toString(), result.finalAddress);
    const unsigned generation = generation_;
    emit checked(index, result);
    if (generation != generation_)
        return false;
    if (done_ == Total() && running_) {
        running_ = false;
        emit finished();
    }
    return generation == generation_;
}

} // namespace quillory
