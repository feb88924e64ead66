#pragma once
// Google account tokens for the photo albums and blog logins: a cache, the captcha exchange with
// the program, error classification and a background retry.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>

struct TPvLkAtomAuthTokenRec {
    std::uint8_t Kind = 0; // 0 blog, 1 photo albums
    QString User;
    QString Password;
    QString Token;
};
using TPvLkAtomAuthTokenArray = QList<TPvLkAtomAuthTokenRec>;

// Result codes of Login.
namespace PvGoogleLogin {
inline constexpr int Nothing = 0;
inline constexpr int TokenObtained = 3;
inline constexpr int Cancelled = 4;
inline constexpr int BadAuthentication = 109;
inline constexpr int Failed = 136;
inline constexpr int FailedSecureLink = 138;
inline constexpr int NotVerified = 139;
} // namespace PvGoogleLogin

using TPvSMCaptchaEvent = std::function<void(TPvLkCaptchaRequireRec& rec)>;
using TPvSMNotifyEvent = std::function<void()>;
using TPvSMLoginErrorEvent = std::function<void(const TPvLkExecutionStatusRec& status)>;
using TPvSMVerifyCodeEvent = std::function<void(TPvLkVerifyCodeInfoRec& info, std::uint8_t& code)>;

struct IPvSMGoogleAuth : IInterface {
    PV_INTERFACE(IPvSMGoogleAuth, IInterface, "{509C079E-C837-498B-9C98-89E5F14C30A1}")
    virtual std::int32_t GetLoginFailureCount() = 0;
    virtual std::int32_t GetCallerTag() = 0;
    virtual void SetLoginFailureCount(std::int32_t value) = 0;
    virtual void SetOnRetryComplete(const TPvSMCaptchaEvent& handler) = 0;
    virtual void SetOnCaptchaRequired(const TPvSMCaptchaEvent& handler) = 0;
    virtual void SetOnNotVerified(const TPvSMNotifyEvent& handler) = 0;
    virtual void SetOnLoginError(const TPvSMLoginErrorEvent& handler) = 0;
    virtual void SetOnBadAuthentication(const TPvSMNotifyEvent& handler) = 0;
    // Called on the login's thread; code 4 means "the answer comes later through ReturnVerifyCode".
    virtual void SetOnVerifyCodeRequest(const TPvSMVerifyCodeEvent& handler) = 0;
    virtual void SetCallerTag(std::int32_t value) = 0;
    virtual QString GetLastErrorText() = 0;
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual int Login(std::uint8_t kind, const TPvLkTaskActionRec& action, bool& cancelled, QString& token,
                      const QString& password, const QString& user) = 0;
    virtual bool ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer) = 0;
    virtual void StartLoginRetry(const TPvLkCaptchaRequireRec& rec) = 0;
    virtual void Cancel() = 0;
    // Settings: the sign-in address, the proxy, and how long an unanswered captcha is waited for.
    virtual void SetLoginURL(const QString& url) = 0;
    virtual void SetProxyInfo(const TPvProxyRec& proxy) = 0;
    virtual void SetAnswerTimeout(std::chrono::milliseconds timeout) = 0;
};

namespace PvGoogleAuth {
pv::IntfPtr<IPvSMGoogleAuth> Create();
inline constexpr int kRetryAttempts = 3;
} // namespace PvGoogleAuth
