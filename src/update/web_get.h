#pragma once

// One bounded GET for the release feed and the update downloads. However the server behaves
// (silent, trickling, endless), the exchange ends by its deadline and after at most a set number
// of body bytes, and the awaiting coroutine always resumes:
//
//     Web::Answer answer = co_await Web::get(request, Web::Limits{30s, 30s, 1 << 20});
//     if (answer.failure) show(*answer.failure);
//     else if (answer.status == 200) use(answer.body);
//
// The network objects of one exchange are released with deleteLater(): the coroutine may resume
// inside one of Qt's own handlers (a time-out, an abort), which must not find its reply gone.

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <optional>

class QIODevice;

namespace Web {

struct Limits {
    /// The whole exchange ends by then.
    std::chrono::milliseconds deadline;
    /// The exchange ends when the server sends nothing for this long.
    std::chrono::milliseconds idle;
    /// The largest body accepted; a larger one ends the exchange.
    qint64 maxBytes;
};

struct Answer {
    /// The HTTP status; 0 when none came.
    int status = 0;
    /// Why the exchange did not complete, as a sentence; none when the whole body arrived.
    std::optional<QString> failure;
    /// The body, when it was not written to a device.
    QByteArray body;
};

/// "The answer is larger than 1 MiB.": the sentence for a body over `maxBytes`.
QString tooLarge(qint64 maxBytes);
/// The sentence for an exchange that ran out of time.
QString tooSlow();
/// The sentence for a server (or the one a redirect led to) that could not be reached.
QString unreachable();
/// The sentence for a server that closed the connection before the whole answer arrived.
QString cutOff();

/// One GET of `request` (http or https only), its body written to `into` when given (which must
/// stay open until the call has answered) or else kept in `Answer::body`.
QCoro::Task<Answer> get(QNetworkRequest request, Limits limits, QIODevice *into = nullptr);

} // namespace Web
