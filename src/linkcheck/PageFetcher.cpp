/*
 * Runs each address as a job keyed by id: Fetch queues it under its host, Pump hands it to Send
 * when a slot is free, and Answered either queues it again for the next redirect hop or builds the
 * answer that Finish emits. A job stays in jobs_ across all its hops, until Finish or CancelAll
 * removes it. Slots are taken in Pump and given back in Answered, which pumps again so that
 * waiting jobs move on.
 */
#include "linkcheck/PageFetcher.h"

#include "linkcheck/WebRequests.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace quillory {

PageFetcher::PageFetcher(QObject* parent) : QObject(parent), transfers_(new HttpTransfers(this)) {
    qRegisterMetaType<PageAnswer>();
}

PageFetcher::~PageFetcher() {
    // Done here, while jobs_ and queue_ still exist: transfers_ is a child object, deleted only by
    // the QObject base after the members are gone.
    CancelAll();
}

PageFetcher::Id PageFetcher::Fetch(const QString& address) {
    const Id id = next_++;
    Job& job = jobs_[id];
    job.url = QUrl(address.trimmed(), QUrl::TolerantMode);
    if (!IsWebUrl(job.url)) {
        // Deferred so that the caller has the id before the answer comes. The job is already in
        // jobs_, so it counts as pending and CancelAll can still drop it.
        QTimer::singleShot(0, this, [this, id] {
            PageAnswer answer;
            answer.error = QStringLiteral("Not a web address");
            Finish(id, std::move(answer));
        });
        return id;
    }
    queue_.Add(HostKey(job.url), id, false);
    QTimer::singleShot(0, this, [this] { Pump(); });
    return id;
}

void PageFetcher::CancelAll() {
    // Closed before the jobs go: Answered looks its job up with at(), which throws for an id no
    // longer there.
    transfers_->CloseAll();
    jobs_.clear();
    queue_.Clear();
}

void PageFetcher::Pump() {
    // Set on each pump, so changed options count from the next one on.
    queue_.SetLimits(options_.maxPerHost, options_.maxInFlight);
    while (const auto next = queue_.Take()) {
        jobs_.at(next->second).host = next->first;
        Send(next->second);
    }
}

void PageFetcher::Send(Id id) {
    Job& job = jobs_.at(id);
    HttpRequest request;
    request.url = job.url.adjusted(QUrl::RemoveFragment).toEncoded();
    request.get = true;
    request.bodyLimit = options_.bodyLimit;
    request.userAgent = RequestUserAgent();
    // Earlier hops use up the same allowance: with 10000 ms allowed and 3500 spent, this request
    // gets 6500. At least 1 is passed, even if the options were lowered meanwhile.
    request.timeoutMs = static_cast<int>(std::max<qint64>(1, options_.timeoutMs - job.spentMs));
    job.sent.start();
    transfers_->Start(request,
                      [this, id](const HttpResponse& response) { Answered(id, response); });
}

void PageFetcher::Answered(Id id, const HttpResponse& response) {
    Job& job = jobs_.at(id);
    job.spentMs += job.sent.elapsed();
    // Given back under the key it was taken with, before a redirect changes the job's url.
    queue_.Release(job.host);
    PageAnswer answer;
    switch (response.failure) {
    case HttpResponse::Failure::Timeout:
        answer.error = NoAnswerWithin(options_.timeoutMs);
        break;
    case HttpResponse::Failure::HeadTooLarge:
        answer.error = QStringLiteral("The server's answer did not end");
        break;
    case HttpResponse::Failure::Other:
        answer.error = response.error;
        break;
    case HttpResponse::Failure::None:
        if (IsRedirect(response.status)) {
            // A relative Location counts from the current hop: "/b" seen at "/a" stays on the same
            // host.
            const QUrl next =
                job.url.resolved(QUrl(QString::fromUtf8(response.location), QUrl::TolerantMode));
            if (response.location.isEmpty()) {
                answer.error = QStringLiteral("Redirect without a new address");
            } else if (!IsWebUrl(next)) {
                // file:, ftp: and the like are never followed: a page of the web leads to the web.
                answer.error = QStringLiteral("Redirected to an address that is not of the web: %1")
                                   .arg(next.toString());
            } else if (job.redirects >= options_.maxRedirects) {
                // With a limit of 10, ten redirects are followed and the eleventh ends the
                // reading.
                answer.error =
                    QStringLiteral("Too many redirects (more than %1)").arg(options_.maxRedirects);
            } else if (job.spentMs >= options_.timeoutMs) {
                answer.error = NoAnswerWithin(options_.timeoutMs);
            } else {
                ++job.redirects;
                job.url = next;
                // The job keeps its id and spent time, and returning here leaves it unanswered
                // until its last hop.
                queue_.Add(HostKey(next), id, true);
                Pump();
                return;
            }
        } else if (response.status < 200 || response.status >= 300) {
            answer.error = response.reason.isEmpty()
                               ? QStringLiteral("HTTP status %1").arg(response.status)
                               : QString::fromUtf8(response.reason);
        } else {
            // "Text/HTML; charset=utf-8" becomes "text/html"; a missing header leaves the type
            // empty.
            const QByteArray type = response.contentType.split(';').value(0).trimmed().toLower();
            const QByteArray& body = response.body;
            // Without a type, the page is taken for HTML when its start (after any byte order
            // mark) looks like markup.
            QByteArray start = body.left(1024);
            if (start.startsWith("\xEF\xBB\xBF"))
                start.remove(0, 3);
            const bool html = type == "text/html" || type == "application/xhtml+xml" ||
                              (type.isEmpty() && start.trimmed().startsWith('<'));
            if (!html) {
                answer.error = QStringLiteral("Not a page of HTML");
            } else {
                answer.read = true;
                answer.texts = ReadPageTexts(
                    std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
                    CharsetOfContentType(response.contentType.toStdString()));
            }
        }
        break;
    }
    // Erases the job, so the reference above must not be used after this.
    Finish(id, std::move(answer));
    Pump();
}

void PageFetcher::Finish(Id id, PageAnswer answer) {
    // Erased before the signal, so a handler sees Pending without this job. Nothing to erase means
    // CancelAll came before Fetch's deferred call.
    if (jobs_.erase(id) == 0)
        return;
    emit answered(id, answer);
}

std::optional<PageTexts> FetchPageTexts(const QString& address, int timeoutMs, QString* error) {
    PageFetcher fetcher;
    FetchOptions options;
    options.timeoutMs = timeoutMs;
    fetcher.setOptions(options);
    QEventLoop loop;
    PageAnswer got;
    QObject::connect(&fetcher, &PageFetcher::answered, &loop,
                     [&](quint64, const PageAnswer& answer) {
                         got = answer;
                         loop.quit();
                     });
    // Cannot answer before exec starts, where a quit would be lost and the loop would wait on.
    fetcher.Fetch(address);
    loop.exec();
    if (!got.read) {
        if (error)
            *error = got.error;
        return std::nullopt;
    }
    return got.texts;
}

} // namespace quillory
