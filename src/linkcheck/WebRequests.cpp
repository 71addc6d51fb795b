/*
 * Stateless helpers that sort addresses and statuses, build the key requests are counted under,
 * and word a timeout.
 */
#include "linkcheck/WebRequests.h"

namespace quillory {

bool IsWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

QString HostKey(const QUrl& url) {
    // An https address without a port and one with port 443 get the same key.
    return url.host() + ':' + QString::number(url.port(url.scheme() == "https" ? 443 : 80));
}

QByteArray RequestUserAgent() {
    return "Mozilla/5.0 (compatible; Quillory/" QUILLORY_VERSION ")";
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString NoAnswerWithin(int timeoutMs) {
    const double seconds = timeoutMs / 1000.0;
    // 1000 gives "1 second", 1500 "1.5 seconds".
    return QStringLiteral("No answer within %1 second%2").arg(seconds).arg(seconds == 1 ? "" : "s");
}

} // namespace quillory
