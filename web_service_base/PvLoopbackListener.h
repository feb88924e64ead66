#pragma once
// A one-shot listener on 127.0.0.1 that takes the service's redirect after sign-in: it accepts
// oauth_verifier only together with the expected oauth_token; other requests are refused.
#include <QString>
#include <atomic>
#include <functional>

class TPvLoopbackListener {
public:
    TPvLoopbackListener();
    ~TPvLoopbackListener();
    TPvLoopbackListener(const TPvLoopbackListener&) = delete;
    TPvLoopbackListener& operator=(const TPvLoopbackListener&) = delete;

    // Binds a free port; false when no socket could be made.
    bool Listen();
    bool IsListening() const { return m_socket >= 0; }
    QString CallbackURL() const;
    void SetExpectedToken(const QString& token) { m_expectedToken = token; }
    // One answer of the service's redirect.
    struct Answer {
        enum Kind { None, Agreed, Denied } Kind = None;
        QString Verifier; // empty for services that send back the token alone (when that approves)
    };
    // Waits at most waitMs for one request and answers it: the expected token's verifier, a refusal
    // (denied=token), or None for anything else.
    Answer ServeOnce(int waitMs);
    // Services of OAuth 1.0 send the token alone when the user agreed; for the others it means a
    // refusal.
    void SetTokenAloneApproves(bool on) { m_tokenAloneApproves = on; }
    // Waits for the redirect; empty on time-out, when cancelled() turns true or when the service
    // says the user refused (WasDenied). Closes the socket.
    QString WaitForVerifier(int timeoutMs, const std::function<bool()>& cancelled);
    bool WasDenied() const { return m_denied; }
    void Close();

private:
    int m_socket = -1;
    int m_port = 0;
    QString m_expectedToken;
    bool m_denied = false;
    bool m_tokenAloneApproves = false;
};
