/*
 * Checks a list of web addresses without blocking and emits a result for each as it is settled.
 * Start queues one job per address, Pump sends requests while queue_ grants slots, and Answered
 * frees the slot and has the answer judged: the job is finished or goes back into the queue for a
 * redirect, a GET or a repeat after a wait. Slots connected to the signals may start or cancel a
 * run, so code that goes on after an emit, and callbacks that come late, first compare generation_
 * with the value they noted.
 */
#include "linkcheck/LinkChecker.h"

#include "linkcheck/WebRequests.h"

#include <QDateTime>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

// Failures after which a GET may still get an answer where HEAD got none: servers that drop or
// garble HEAD. Failures to reach the server at all are not among them.
bool IsOddFailure(int curlCode) {
    switch (curlCode) {
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

QUrl WithoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

// The wait a Retry-After asks for, in seconds or as a date; -1 when there is none or it says
// nothing readable.
qint64 RetryAfterMs(const QByteArray& value) {
    if (value.isEmpty())
        return -1;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    // Capped before multiplying, so a huge number cannot overflow: "120" gives 120000, and
    // anything above 1048576 seconds gives 1048576000.
    if (number)
        return seconds < 0 ? -1 : std::min<qint64>(seconds, 1 << 20) * 1000;
    const time_t when = curl_getdate(value.constData(), nullptr); // an HTTP date
    if (when == -1)
        return -1;
    // A date already past gives 0, which still counts as a wait asked for, unlike -1.
    return std::max<qint64>(0,
                            static_cast<qint64>(when) * 1000 - QDateTime::currentMSecsSinceEpoch());
}

// An answer from a wall that turns robots away before the page: Cloudflare's challenge, or an
// error of a server that calls itself cloudflare.
bool IsBotWall(const HttpResponse& response) {
    if (response.cfMitigated.toLower().contains("challenge"))
        return true;
    // A header sent several times arrives joined by commas, so each part is compared by itself,
    // and as a whole word.
    for (const QByteArray& server : response.server.split(','))
        if (server.trimmed().toLower() == "cloudflare")
            return true;
    return false;
}

QString Reason(const HttpResponse& response) {
    // HTTP/2 answers carry no reason phrase; a 404 then reads "HTTP status 404".
    return response.reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(response.status)
                                     : QString::fromUtf8(response.reason);
}

} // namespace

LinkChecker::LinkChecker(QObject* parent) : QObject(parent), transfers_(new HttpTransfers(this)) {
    qRegisterMetaType<CheckResult>();
}

LinkChecker::~LinkChecker() {
    Cancel();
}

void LinkChecker::Start(const QStringList& addresses) {
    Cancel();
    // Noted after Cancel, which raises it, so a difference later means that a slot began or ended
    // a run.
    const unsigned generation = generation_;
    queue_.SetLimits(options_.maxPerHost, options_.maxInFlight);
    // Room for a connection per request at once and as many idle ones for the next requests.
    transfers_->SetMaxConnections(2 * options_.maxInFlight + 8);
    // Sized once, before any job is used: references to jobs stay valid until Cancel clears them.
    jobs_.resize(static_cast<std::size_t>(addresses.size()));
    running_ = true;
    for (int i = 0; i < static_cast<int>(addresses.size()); ++i) {
        Job& job = jobs_[static_cast<std::size_t>(i)];
        job.start = QUrl(addresses[i].trimmed(), QUrl::TolerantMode);
        job.url = job.start;
        if (!IsWebUrl(job.url)) {
            CheckResult result;
            result.outcome = CheckOutcome::Broken;
            result.error = QStringLiteral("Not a valid web address");
            // On false the jobs of this run are gone, and going on would write into those of
            // another.
            if (!Finish(i, std::move(result)))
                return;
            continue;
        }
        job.seen.insert(WithoutFragment(job.url));
        Enqueue(i, false);
    }
    if (generation != generation_)
        return;
    // This is for an empty list. When every address was invalid, the last Finish has already
    // emitted finished and cleared running_.
    if (done_ == Total() && running_) {
        running_ = false;
        emit finished();
        return;
    }
    Pump();
}

void LinkChecker::Cancel() {
    // Aborted transfers do not call back, but timers already set still fire; the raised number
    // makes them do nothing.
    ++generation_;
    transfers_->CloseAll();
    jobs_.clear();
    queue_.Clear();
    stillBusy_.clear();
    done_ = 0;
    running_ = false;
}

void LinkChecker::Enqueue(int index, bool next) {
    // The host comes from the job's present url, so a redirect to another host waits for a slot
    // there.
    queue_.Add(HostKey(jobs_[static_cast<std::size_t>(index)].url),
               static_cast<HostQueue::Id>(index), next);
}

void LinkChecker::Pump() {
    while (const auto next = queue_.Take()) {
        Job& job = jobs_[static_cast<std::size_t>(next->second)];
        job.host = next->first;
        job.holding = true;
        Send(static_cast<int>(next->second));
    }
}

void LinkChecker::Send(int index) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    const unsigned generation = generation_;
    HttpRequest request;
    request.url = job.url.adjusted(QUrl::RemoveFragment).toEncoded();
    request.get = job.useGet;
    request.userAgent = RequestUserAgent();
    // All requests for one address share the time: with timeoutMs 10000 and 7000 spent, the next
    // gets 3000. The minimum is 1 because curl takes 0 as no limit.
    request.timeoutMs = static_cast<int>(std::max<qint64>(1, options_.timeoutMs - job.spentMs));
    request.maxHeadBytes = options_.maxHeadBytes;
    job.sent.start();
    transfers_->Start(request, [this, index, generation](const HttpResponse& response) {
        if (generation == generation_)
            Answered(index, response);
    });
}

void LinkChecker::Release(Job& job) {
    // Clearing the flag in the same step keeps a slot from being given back twice.
    if (std::exchange(job.holding, false))
        queue_.Release(job.host);
}

void LinkChecker::Answered(int index, const HttpResponse& response) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    const unsigned generation = generation_;
    // Only time between sending and answer counts; waiting in the queue or for a paused host costs
    // the job nothing.
    job.spentMs += job.sent.elapsed();
    // Done before the answer is judged, since that may emit a signal whose slot clears jobs_.
    Release(job);
    switch (response.failure) {
    case HttpResponse::Failure::None:
        Conclude(index, response);
        break;
    case HttpResponse::Failure::Timeout:
        if (!TimedOut(index))
            return;
        break;
    case HttpResponse::Failure::HeadTooLarge: {
        CheckResult result;
        result.outcome = CheckOutcome::Broken;
        result.error = QStringLiteral("The server's answer did not end (its head went past %1 KiB)")
                           .arg(options_.maxHeadBytes >> 10);
        if (!Finish(index, std::move(result)))
            return;
        break;
    }
    case HttpResponse::Failure::Other:
        if (!job.useGet && IsOddFailure(response.curlCode)) {
            // The job stays with GET from here on, later redirects included, so this retry happens
            // at most once.
            job.useGet = true;
            Again(index);
        } else {
            CheckResult result;
            result.outcome = CheckOutcome::Unreachable;
            result.error = response.error;
            if (!Finish(index, std::move(result)))
                return;
        }
        break;
    }
    // Conclude and Again do not tell whether a slot ended the run, hence the test here. Pump then
    // fills the freed slot and sends what was queued again.
    if (generation == generation_)
        Pump();
}

void LinkChecker::Again(int index) {
    if (jobs_[static_cast<std::size_t>(index)].spentMs >= options_.timeoutMs)
        TimedOut(index);
    else
        Enqueue(index, true);
}

void LinkChecker::Pause(const QString& host, int ms) {
    queue_.Pause(host, ms);
    const unsigned generation = generation_;
    // A precise timer never fires before its time, so the pause is over when it does.
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, host, generation] {
        if (generation != generation_)
            return;
        // If the host was given a longer pause meanwhile, this has no effect; that pause has its
        // own timer.
        queue_.Resume(host);
        Pump();
    });
}

void LinkChecker::Conclude(int index, const HttpResponse& response) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    const int status = response.status;
    // Kept in the job so that Finish can report it even when a later request gets no answer: a 301
    // followed by a timeout shows 301.
    job.status = status;
    CheckResult result;
    if (IsRedirect(status)) {
        // Holds for the errors below; a redirect that is followed leaves result unused.
        result.outcome = CheckOutcome::Broken;
        if (response.location.isEmpty()) {
            result.error = QStringLiteral("Redirect without a new address");
            Finish(index, std::move(result));
            return;
        }
        // Location may be relative: "/new" keeps the scheme and host of the address just asked.
        QUrl next =
            job.url.resolved(QUrl(QString::fromUtf8(response.location), QUrl::TolerantMode));
        // Fragments are not sent to the server, so the starting one is carried along unless
        // Location brings its own.
        if (!next.hasFragment() && job.start.hasFragment())
            next.setFragment(job.start.fragment());
        if (!IsWebUrl(next)) {
            result.error = QStringLiteral("Redirected to an address that cannot be checked: %1")
                               .arg(next.toString());
            Finish(index, std::move(result));
            return;
        }
        // Compared without fragments, because two addresses differing only there make the same
        // request.
        if (job.seen.contains(WithoutFragment(next))) {
            result.error = QStringLiteral("Redirect loop");
            Finish(index, std::move(result));
            return;
        }
        // With a limit of 5, five redirects are followed and the sixth ends the job.
        if (job.redirects >= options_.maxRedirects) {
            result.error =
                QStringLiteral("Too many redirects (more than %1)").arg(options_.maxRedirects);
            Finish(index, std::move(result));
            return;
        }
        ++job.redirects;
        job.seen.insert(WithoutFragment(next));
        job.url = next;
        Again(index);
        return;
    }
    if (status >= 200 && status < 300) {
        if (job.redirects == 0) {
            result.outcome = CheckOutcome::Ok;
        } else {
            result.outcome = CheckOutcome::Redirected;
            result.finalAddress = job.url.toString(QUrl::FullyEncoded);
            result.trivial =
                IsTrivialMove(job.start.toString(QUrl::FullyEncoded), result.finalAddress);
        }
        Finish(index, std::move(result));
        return;
    }
    // A host that asks for a pause gets it, and the address is asked once more after it.
    // A host that is still busy after a wait it asked for gets no more waits this run: its
    // addresses would otherwise wait one after the other.
    const bool busy = status == 429 || status == 503;
    const QString host = HostKey(job.url);
    if (busy && job.waited)
        stillBusy_.insert(host);
    const qint64 wait = RetryAfterMs(response.retryAfter);
    if (busy && wait >= 0 && !job.waited && !stillBusy_.contains(host)) {
        job.waited = true;
        // The repeat uses GET, so an error it brings is final and needs no further request to
        // confirm it.
        job.useGet = true;
        // The cap keeps a host that asks for an hour from holding up the run that long.
        Pause(host, static_cast<int>(std::min<qint64>(wait, options_.maxRetryWaitMs)));
        Enqueue(index, true);
        return;
    }
    // Many servers answer HEAD with an error where GET gives the page: only GET's answer counts.
    if (status >= 400 && !job.useGet) {
        job.useGet = true;
        Again(index);
        return;
    }
    if (job.redirects > 0)
        result.finalAddress = job.url.toString(QUrl::FullyEncoded);
    result.error = Reason(response);
    // 429 counts as blocked from any server, 403 and 503 only behind a bot wall; a 404 from such a
    // wall is still Broken.
    result.outcome = status == 429 || ((status == 403 || status == 503) && IsBotWall(response))
                         ? CheckOutcome::Blocked
                         : CheckOutcome::Broken;
    Finish(index, std::move(result));
}

bool LinkChecker::TimedOut(int index) {
    CheckResult result;
    result.outcome = CheckOutcome::Timeout;
    // Names the whole time allowed for the address, not the share left to its last request.
    result.error = NoAnswerWithin(options_.timeoutMs);
    return Finish(index, std::move(result));
}

bool LinkChecker::Finish(int index, CheckResult result) {
    Job& job = jobs_[static_cast<std::size_t>(index)];
    job.done = true;
    ++done_;
    result.status = job.status;
    const unsigned generation = generation_;
    // The job is not touched after this: a slot may call Start or Cancel, which clear jobs_.
    emit checked(index, result);
    if (generation != generation_)
        return false;
    if (done_ == Total() && running_) {
        running_ = false;
        // The connections kept for reuse are not needed any more.
        QTimer::singleShot(0, this, [this, generation] {
            // A slot of finished may have begun another run by now, whose transfers must not be
            // aborted.
            if (generation == generation_ && !running_)
                transfers_->CloseAll();
        });
        emit finished();
    }
    // Compared again because a slot of finished can also start a new run; false tells callers to
    // stop.
    return generation == generation_;
}

} // namespace quillory
