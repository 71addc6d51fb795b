#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quillory {

// What the link check and the page reading share about the requests they make.

// Whether a request may go to url: http or https, with a host.
bool IsWebUrl(const QUrl& url);
// Host and port: the unit the politeness limits count requests by.
QString HostKey(const QUrl& url);
// The User-Agent of every request: the program and its version, in the form servers expect of
// a browser.
QByteArray RequestUserAgent();
// The statuses of a redirect that is followed.
bool IsRedirect(int status);
// Why an address got no result: "No answer within 10 seconds".
QString NoAnswerWithin(int timeoutMs);

} // namespace quillory
