/*
 * Gets account tokens through a token object bound from PvInetService and keeps the ones obtained
 * in memory. Login works on its caller's thread: it looks in the cache, then requestToken sends
 * the request, puts a captcha to the handlers and repeats with the answer, or turns the failure
 * into a result code. StartLoginRetry makes similar requests on a background thread and reports
 * through the same captcha step. Both paths share the cache, the running token object and the slot
 * for a late answer, which is how Cancel and the destructor can interrupt a request or a wait.
 */
#include "web_service_base/PvSMGoogleAuth.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvLibUtils.h"

#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Identifies this object's captcha questions: it goes out in the task action, and ReturnVerifyCode
// accepts only answers that carry it back.
constexpr std::int32_t kAuthenticatorId = -10002;

// The handlers, sign-in address, proxy and answer timeout are plain fields without a lock, so set
// them before a login or retry starts.
class TPvSMGoogleAuth final : public pv::InterfacedObject<IPvSMGoogleAuth> {
public:
    TPvSMGoogleAuth()
    {
        m_action.TaskID = kAuthenticatorId;
        m_action.JobID = kAuthenticatorId;
        m_action.Reserved = kAuthenticatorId;
        m_action.OperationCode = 92;
    }

    ~TPvSMGoogleAuth() override
    {
        {
            // A retry thread may be waiting for a captcha answer. It has to be woken before
            // stopRetry joins it, or the join could last for the whole answer timeout.
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_closing = true;
            m_answered = true;
        }
        m_answerReady.notify_all();
        stopRetry();
    }

    std::int32_t GetLoginFailureCount() override { return m_failures.load(); }
    std::int32_t GetCallerTag() override { return m_callerTag; }
    void SetLoginFailureCount(std::int32_t value) override { m_failures = value; }
    void SetOnRetryComplete(const TPvSMCaptchaEvent& h) override { m_onRetryComplete = h; }
    void SetOnCaptchaRequired(const TPvSMCaptchaEvent& h) override { m_onCaptchaRequired = h; }
    void SetOnNotVerified(const TPvSMNotifyEvent& h) override { m_onNotVerified = h; }
    void SetOnLoginError(const TPvSMLoginErrorEvent& h) override { m_onLoginError = h; }
    void SetOnBadAuthentication(const TPvSMNotifyEvent& h) override { m_onBadAuthentication = h; }
    void SetOnVerifyCodeRequest(const TPvSMVerifyCodeEvent& h) override { m_onVerifyCodeRequest = h; }
    void SetCallerTag(std::int32_t value) override { m_callerTag = value; }
    QString GetLastErrorText() override
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        return m_status.ErrorMessage;
    }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        status = m_status;
    }
    void SetLoginURL(const QString& url) override { m_loginURL = url; }
    void SetProxyInfo(const TPvProxyRec& proxy) override { m_proxy = proxy; }
    void SetAnswerTimeout(std::chrono::milliseconds timeout) override { m_answerTimeout = timeout; }

    // Returns one of the PvGoogleLogin codes. It blocks for the request and, when a captcha is
    // answered later, for the wait as well. The token is written only with TokenObtained.
    int Login(std::uint8_t kind, const TPvLkTaskActionRec& action, bool& cancelled, QString& token,
              const QString& password, const QString& user) override
    {
        cancelled = false;
        m_cancelled = false;
        m_action.ActionCode = action.ActionCode;
        {
            std::lock_guard<std::mutex> lock(m_cacheLock);
            // The password is part of the key, so a login with a changed password asks the server
            // instead of getting the old token.
            for (const TPvLkAtomAuthTokenRec& e : m_cache)
                if (e.Kind == kind && e.User == user && e.Password == password) {
                    token = e.Token;
                    return PvGoogleLogin::TokenObtained;
                }
        }
        // Starts empty; requestToken fills it when the server wants a captcha and sends it back
        // with the answer.
        QString captchaToken;
        const int result = requestToken(kind, user, password, QString(), captchaToken, cancelled, token);
        if (result == PvGoogleLogin::TokenObtained) {
            std::lock_guard<std::mutex> lock(m_cacheLock);
            m_cache.append({kind, user, password, token});
        }
        return result;
    }

    // True means that the answer was stored and the waiting thread signalled, not that the server
    // accepted it.
    bool ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer) override
    {
        if (answer.VerifyCodeInfo.TaskAction.Reserved != m_action.Reserved)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_lastAnswer = answer;
            m_answered = true;
        }
        m_answerReady.notify_all();
        return true;
    }

    void StartLoginRetry(const TPvLkCaptchaRequireRec& rec) override
    {
        std::lock_guard<std::mutex> lock(m_retryLock);
        // One retry runs at a time, and a request made during it is dropped. A finished thread
        // must still be joined, because assigning to a joinable std::thread ends the program.
        if (m_retryThread.joinable()) {
            if (!m_retryFinished.load())
                return;
            m_retryThread.join();
        }
        // Both flags are set before the thread starts, so it cannot see the stop request of an
        // earlier retry.
        m_retryFinished = false;
        m_retryStop = false;
        m_retryThread = std::thread([this, rec]() mutable { runRetry(rec); });
    }

    void Cancel() override
    {
        // The flag is set before the waiter is woken and before the token lock is taken, so
        // whoever wakes or starts a request next finds it.
        m_cancelled = true;
        {
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_answered = true; // a waiting login gives up
        }
        m_answerReady.notify_all();
        m_retryStop = true;
        std::lock_guard<std::mutex> lock(m_tokenLock);
        if (m_running)
            m_running->Abort();
    }

private:
    // Makes a fresh token object for each request, so a changed proxy applies from the next
    // request on. Raises when the export cannot be bound.
    pv::IntfPtr<IPvAtomToken> bindToken()
    {
        pv::IntfPtr<IPvAtomToken> t =
            pv::bindExport<IPvAtomToken>(QStringLiteral("PvInetService"), QStringLiteral("GetAtomToken"));
        if (!t)
            throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetAtomToken")));
        t->SetProxyInfo(m_proxy);
        return t;
    }

    void ask(const pv::IntfPtr<IPvAtomToken>& t, const TPvLkGetAtomTokenInfoRec& request, TPvLkGetAtomTokenReturnRec& reply)
    {
        {
            // Publishing the object and checking the flags under one lock closes the gap with
            // Cancel: either Cancel finds the object here and aborts it, or this check sees the
            // flag Cancel set earlier.
            std::lock_guard<std::mutex> lock(m_tokenLock);
            m_running = t;
            if (m_cancelled.load() || m_retryStop.load())
                t->Abort();
        }
        t->GetToken(request, reply);
        // The lock is not held during GetToken, since Cancel needs it to reach the running
        // request.
        std::lock_guard<std::mutex> lock(m_tokenLock);
        m_running = nullptr;
    }

    // One round with the server. On the first call the answer and captchaToken are empty; after a
    // captcha it calls itself with both filled in.
    int requestToken(std::uint8_t kind, const QString& user, const QString& password, const QString& answer,
                     QString& captchaToken, bool& cancelled, QString& token)
    {
        if (m_cancelled.load())
            return PvGoogleLogin::Nothing;
        TPvLkGetAtomTokenInfoRec request;
        request.UserName = user;
        request.Password = password;
        request.CaptchaAnswer = answer;
        request.CaptchaToken = captchaToken;
        request.Kind = kind;
        if (!m_loginURL.isEmpty())
            request.LoginURL = m_loginURL;
        TPvLkGetAtomTokenReturnRec reply;
        ask(bindToken(), request, reply);
        if (reply.Success) {
            token = reply.Token;
            return PvGoogleLogin::TokenObtained;
        }
        // Checked before the reply is interpreted, so an aborted request neither counts as a login
        // failure nor reaches the error handlers.
        if (m_cancelled.load()) {
            cancelled = true;
            setAborted();
            return PvGoogleLogin::Cancelled;
        }
        if (!reply.CaptchaToken.isEmpty() && !reply.CaptchaURL.isEmpty()) {
            TPvLkCaptchaRequireRec rec;
            rec.User = user;
            rec.Password = password;
            rec.CaptchaText = reply.CaptchaText;
            rec.CaptchaURL = reply.CaptchaURL;
            rec.Kind = kind;
            askVerifyCode(rec, false);
            if (rec.Cancelled) {
                cancelled = true;
                setAborted();
                return PvGoogleLogin::Cancelled;
            }
            // No answer came, for instance because no handler is set or the wait timed out. The
            // login ends without a token, and neither the failure count nor the status changes.
            if (rec.CaptchaAnswer.isEmpty())
                return PvGoogleLogin::Nothing;
            // The answer is sent with the token of the captcha it belongs to. If the server
            // replies with another captcha, the user is asked again; an empty answer or a cancel
            // ends the rounds.
            captchaToken = reply.CaptchaToken;
            return requestToken(kind, user, password, rec.CaptchaAnswer, captchaToken, cancelled, token);
        }
        // Only refusals and errors get here; captchas and cancels have returned above.
        ++m_failures;
        const QString text = reply.ErrorText;
        if (text.contains(QLatin1String("Error=NotVerified"))) {
            setFailure(PvGoogleLogin::NotVerified, text);
            if (m_onNotVerified)
                m_onNotVerified();
            return PvGoogleLogin::NotVerified;
        }
        if (text.contains(QLatin1String("Error=BadAuthentication")) || text.contains(QLatin1String("Forbidden"))) {
            setFailure(PvGoogleLogin::BadAuthentication, text);
            if (m_onBadAuthentication)
                m_onBadAuthentication();
            return PvGoogleLogin::BadAuthentication;
        }
        // An error text that mentions "https:" gives FailedSecureLink (138), and other
        // unrecognised texts give Failed (136).
        const int code = text.contains(QLatin1String("https:")) ? PvGoogleLogin::FailedSecureLink : PvGoogleLogin::Failed;
        // A transport error keeps its whole status, with class and message. For the other failures
        // only the result code and the text are kept.
        const bool transport = code == PvGoogleLogin::Failed && !reply.ExecutionStatus.Success
            && reply.ExecutionStatus.ErrorClass != QLatin1String("EPvServerError");
        if (transport) {
            std::lock_guard<std::mutex> lock(m_cacheLock);
            m_status = reply.ExecutionStatus;
        } else {
            setFailure(code, text);
        }
        // The handler gets a copy and runs without the cache lock, so it may itself call
        // GetLastErrorText or GetExecutionStatus.
        if (m_onLoginError) {
            TPvLkExecutionStatusRec s;
            GetExecutionStatus(s);
            m_onLoginError(s);
        }
        return code;
    }

    void setFailure(int code, const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        m_status.Success = false;
        // The status holds the code in one byte; the largest one passed here, 139, fits.
        m_status.ErrorCode = static_cast<std::uint8_t>(code);
        m_status.ErrorClass.clear();
        m_status.ErrorMessage = text;
    }

    void setAborted()
    {
        std::lock_guard<std::mutex> lock(m_cacheLock);
        SetAbortedStatus(m_status);
    }

    // The answer to a captcha: from the handlers at once, or later through ReturnVerifyCode.
    void askVerifyCode(TPvLkCaptchaRequireRec& rec, bool afterRetry)
    {
        // Without a verify-code handler, the plain captcha handler fills in the record itself.
        // With neither set, the record stays as it is and its empty answer ends a login with
        // Nothing.
        if (!m_onVerifyCodeRequest) {
            const TPvSMCaptchaEvent& handler = afterRetry ? m_onRetryComplete : m_onCaptchaRequired;
            if (handler)
                handler(rec);
            return;
        }
        m_action.OperationCode = rec.Kind == 0 ? 92 : 93;
        {
            std::lock_guard<std::mutex> lock(m_answerLock);
            // Reset before the handler is called, because the answer may arrive from another
            // thread before the wait begins. If a cancel or shutdown is already under way, it
            // starts as answered and the wait returns at once.
            m_answered = m_closing || m_cancelled.load();
            m_lastAnswer = TPvJVerifyCodeReturnInfoRec{};
        }
        TPvLkVerifyCodeInfoRec info;
        info.TaskAction = m_action;
        info.CallerTag = m_callerTag;
        info.Text1 = rec.CaptchaText;
        info.Text2 = rec.CaptchaURL;
        // A handler that leaves the code at 0 cancels the login.
        std::uint8_t code = 0;
        m_onVerifyCodeRequest(info, code);
        QString answer;
        if (code == 4) {
            // The wait releases the lock, so ReturnVerifyCode can store its answer meanwhile.
            std::unique_lock<std::mutex> lock(m_answerLock);
            // An answer that never comes counts as an empty one.
            const bool got = m_answerReady.wait_for(lock, m_answerTimeout, [this] { return m_answered; });
            if (got && !m_closing && !m_cancelled.load()) {
                answer = m_lastAnswer.VerifyCodeInfo.Text3;
                // Only the low byte of the answer counts as the code: 257 is taken as 1.
                code = static_cast<std::uint8_t>(m_lastAnswer.Answer & 0xff);
            } else {
                // A timeout becomes code 1 with an empty answer, so it is not reported as a
                // cancel.
                code = m_closing || m_cancelled.load() ? 0 : 1;
            }
        } else {
            answer = info.Text3;
        }
        // A cancel wins over whatever the handler or the late answer said.
        if (m_cancelled.load() || m_closing)
            code = 0;
        rec.CaptchaAnswer = answer;
        // Codes 0 and 3 cancel, 1 and 2 accept the answer; other values leave the record's flags
        // alone.
        if (code == 0 || code == 3) {
            rec.Success = false;
            rec.Cancelled = true;
        } else if (code == 1 || code == 2) {
            rec.Success = true;
            rec.Cancelled = false;
        }
    }

    void runRetry(TPvLkCaptchaRequireRec rec)
    {
        // Linux allows 15 characters for a thread name, and this one has 14.
        pthread_setname_np(pthread_self(), "CaptchaRequire");
        // An exception leaving the thread's function would end the program.
        try {
            // The attempts follow one another without a pause and stop early at a token or a
            // captcha. If all of them fail, the record still goes to the handler with the last
            // error text.
            for (int attempt = 0; attempt < PvGoogleAuth::kRetryAttempts && !m_retryStop.load(); ++attempt) {
                TPvLkGetAtomTokenInfoRec request;
                request.UserName = rec.User;
                request.Password = rec.Password;
                request.Kind = rec.Kind;
                if (!m_loginURL.isEmpty())
                    request.LoginURL = m_loginURL;
                TPvLkGetAtomTokenReturnRec reply;
                ask(bindToken(), request, reply);
                rec.ErrorText = reply.ErrorText;
                // The captcha fields are cleared so that the handler can tell a token from a new
                // question.
                if (reply.Success) {
                    rec.Success = true;
                    rec.Token = reply.Token;
                    rec.CaptchaAnswer.clear();
                    rec.CaptchaText.clear();
                    rec.CaptchaURL.clear();
                    break;
                }
                if (!reply.CaptchaToken.isEmpty() && !reply.CaptchaURL.isEmpty()) {
                    rec.CaptchaAnswer.clear();
                    rec.CaptchaText = reply.CaptchaText;
                    rec.CaptchaURL = reply.CaptchaURL;
                    rec.Token.clear();
                    rec.Success = false;
                    rec.Cancelled = false;
                    break;
                }
            }
            // After a stop nothing is reported, so no handler is called for an abandoned retry.
            if (!m_retryStop.load())
                retryComplete(rec);
        } catch (...) {
            // a failed retry reports nothing; the next login asks again
        }
        // Set last, so when StartLoginRetry finds it true, its join returns almost at once.
        m_retryFinished = true;
    }

    void retryComplete(TPvLkCaptchaRequireRec& rec)
    {
        // Cached before the handler runs, so a login made in response finds the token without a
        // request.
        if (!rec.Token.isEmpty()) {
            std::lock_guard<std::mutex> lock(m_cacheLock);
            m_cache.append({rec.Kind, rec.User, rec.Password, rec.Token});
        }
        askVerifyCode(rec, true);
    }

    void stopRetry()
    {
        // The flag comes first so that the loop does not begin another attempt after the abort.
        m_retryStop = true;
        {
            // Released before the join below: the retry thread needs this lock to leave ask.
            std::lock_guard<std::mutex> lock(m_tokenLock);
            if (m_running)
                m_running->Abort();
        }
        std::lock_guard<std::mutex> lock(m_retryLock);
        if (m_retryThread.joinable())
            m_retryThread.join();
    }

    std::mutex m_cacheLock; // the cache and the status
    TPvLkAtomAuthTokenArray m_cache;
    TPvLkExecutionStatusRec m_status;
    TPvLkTaskActionRec m_action;
    std::int32_t m_callerTag = 0;
    // A successful login does not reset this; the count starts over only through
    // SetLoginFailureCount.
    std::atomic<std::int32_t> m_failures{0};
    std::atomic<bool> m_cancelled{false};
    QString m_loginURL;
    TPvProxyRec m_proxy;

    // Guards the late answer and the flags that end the wait for it.
    std::mutex m_answerLock;
    std::condition_variable m_answerReady;
    bool m_answered = false;
    bool m_closing = false;
    TPvJVerifyCodeReturnInfoRec m_lastAnswer;
    std::chrono::milliseconds m_answerTimeout{std::chrono::minutes(10)};

    // Guards m_running, which is set only while a request is under way.
    std::mutex m_tokenLock;
    pv::IntfPtr<IPvAtomToken> m_running;

    // Keeps starting and joining the retry thread apart.
    std::mutex m_retryLock;
    std::thread m_retryThread;
    std::atomic<bool> m_retryFinished{false};
    std::atomic<bool> m_retryStop{false};

    TPvSMCaptchaEvent m_onRetryComplete, m_onCaptchaRequired;
    TPvSMNotifyEvent m_onNotVerified, m_onBadAuthentication;
    TPvSMLoginErrorEvent m_onLoginError;
    TPvSMVerifyCodeEvent m_onVerifyCodeRequest;
};

} // namespace

pv::IntfPtr<IPvSMGoogleAuth> PvGoogleAuth::Create()
{
    return pv::IntfPtr<IPvSMGoogleAuth>(new TPvSMGoogleAuth);
}
