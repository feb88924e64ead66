// The Google account token request: a form POST whose reply is "Name=value" lines.
#include "companion/PvInetService/PvAbortableTransfer.h"
#include "foundation/PvLibUtils.h"

#include <QBuffer>
#include <QUrl>
#include <mutex>

namespace {

// Only the value is encoded, so an "&" or "=" inside a password cannot split the form; the name
// goes in as it stands and must be plain text.
QString formValue(const QString& name, const QString& value)
{
    return name + QLatin1Char('=') + TPvLibUtils::URLEncode(value, true);
}

// The value of a "Name=value" line of the reply.
QString replyField(const QString& reply, const QString& name)
{
    const QStringList lines = reply.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Trimming drops the carriage return of a CRLF reply, and matching the name together with
        // "=" keeps a longer name with the same beginning from being taken. "Auth=abc" gives
        // "abc"; the first matching line wins, and a missing field reads as empty.
        if (line.startsWith(name + QLatin1Char('='), Qt::CaseInsensitive))
            return line.mid(name.size() + 1);
    }
    return {};
}

class TPvAtomToken : public pv::InterfacedObject<IPvAtomToken> {
public:
    void SetProxyInfo(const TPvProxyRec& proxy) override { m_proxy = proxy; }

    // Ends in one of four ways: a token; an accepted request whose reply has no Auth line (code
    // 97); a refusal by the service, known by its Error line; or a transport failure, known by the
    // lack of one. No exception leaves the method.
    void GetToken(const TPvLkGetAtomTokenInfoRec& request, TPvLkGetAtomTokenReturnRec& reply) override
    {
        reply = TPvLkGetAtomTokenReturnRec{};
        try {
            QStringList fields{formValue(QStringLiteral("accountType"), QStringLiteral("HOSTED_OR_GOOGLE")),
                               formValue(QStringLiteral("Email"), request.UserName),
                               formValue(QStringLiteral("Passwd"), request.Password),
                               formValue(QStringLiteral("service"),
                                         request.Kind == 1 ? QStringLiteral("lh2") : QStringLiteral("blogger")),
                               formValue(QStringLiteral("source"), QStringLiteral("PvJotara"))};
            // Answers an earlier challenge: the token is the one a refused call left in the
            // reply's CaptchaToken, and the service needs it together with the user's answer.
            if (!request.CaptchaToken.isEmpty()) {
                fields << formValue(QStringLiteral("logintoken"), request.CaptchaToken)
                       << formValue(QStringLiteral("logincaptcha"), request.CaptchaAnswer);
            }
            QByteArray bodyBytes = fields.join(QLatin1Char('&')).toUtf8();
            // The buffers do not copy their byte arrays, so both arrays must outlive the Post.
            QBuffer body(&bodyBytes);
            body.open(QIODevice::ReadOnly);
            QByteArray answer;
            QBuffer sink(&answer);
            sink.open(QIODevice::WriteOnly);

            pv::IntfPtr<TPvHTTPCaller> caller = m_transfer.Begin();
            caller->SetProxyInfo(m_proxy);
            caller->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
            caller->SetAccept(QStringLiteral("*/*"));
            const bool ok = caller->Post(request.LoginURL, &body, &sink);
            m_transfer.End();
            const QString text = QString::fromUtf8(answer);
            if (ok) {
                reply.Token = replyField(text, QStringLiteral("Auth"));
                reply.Success = !reply.Token.isEmpty();
                if (!reply.Success) {
                    reply.ErrorText = text.trimmed().isEmpty() ? QStringLiteral("Empty reply") : text.trimmed();
                    reply.ExecutionStatus.Success = false;
                    reply.ExecutionStatus.ErrorCode = 97;
                    reply.ExecutionStatus.ErrorClass = QStringLiteral("EPvServerError");
                    reply.ExecutionStatus.ErrorMessage = reply.ErrorText;
                }
                return;
            }
            // Taken first so that the refusal branch below can replace the class and message while
            // the error code stays the one the transport reported.
            caller->GetErrorStatus(reply.ExecutionStatus);
            const QString error = replyField(text, QStringLiteral("Error"));
            if (error.isEmpty()) {
                // No answer of the service: the transport's failure is the text.
                reply.ErrorText = reply.ExecutionStatus.ErrorMessage;
                return;
            }
            // The service answered: its reply is the error text; the status stays a plain refusal.
            reply.ErrorText = text.trimmed();
            reply.CaptchaToken = replyField(text, QStringLiteral("CaptchaToken"));
            const QString captcha = replyField(text, QStringLiteral("CaptchaUrl"));
            // The captcha address may be relative to the login address: "Captcha?ctoken=x" against
            // a login path "/accounts/ClientLogin" becomes "/accounts/Captcha?ctoken=x".
            if (!captcha.isEmpty())
                reply.CaptchaURL = QUrl(request.LoginURL).resolved(QUrl(captcha)).toString();
            // Holds the service's error word on each refusal, with or without a captcha, so a
            // challenge is told by CaptchaToken and CaptchaURL.
            reply.CaptchaText = error;
            reply.ExecutionStatus.Success = false;
            reply.ExecutionStatus.ErrorClass = QStringLiteral("EPvServerError");
            reply.ExecutionStatus.ErrorMessage = reply.ErrorText;
        } catch (...) {
            reply.Success = false;
            PvSetTransferFailure(reply.ExecutionStatus, QStringLiteral("The sign-in request failed."));
            reply.ErrorText = reply.ExecutionStatus.ErrorMessage;
        }
    }

    // May come from another thread while GetToken waits in Post. The abort is remembered, so later
    // calls on this object end at once too.
    void Abort() override { m_transfer.Abort(); }

private:
    TPvAbortableTransfer m_transfer;
    TPvProxyRec m_proxy;
};

} // namespace

pv::IntfPtr<IInterface> makeAtomToken()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvAtomToken));
}
