// The verification code of a new account's sign-in: the service's worker hands its request to the main
// thread (2324) and waits; the "Verification Code" dialog's answer or cancel goes back in the record.
#include "task_hub/dmQeTaskManager.h"

#include "task_hub/PvJQeTaskHubMessages.h"

void TdmQeTaskManager::CaptchaRequired(TPvLkCaptchaRequireRec& request)
{
    // one question at a time: the pending record is the hub's only one
    std::lock_guard<std::mutex> one(m_captchaAsk);
    {
        std::lock_guard<std::mutex> g(m_captchaLock);
        m_captcha = request;
        m_captcha.CaptchaAnswer.clear();
        m_captcha.Cancelled = false;
        m_captchaAnswer.clear();
        m_captchaCancelled = true; // until the dialog says otherwise
    }
    const bool shown = Window().Send(MAIN_SHOW_VERIFICATION_CODE);
    std::lock_guard<std::mutex> g(m_captchaLock);
    // copied back also when the dialog failed or the request was dropped: then it reads cancelled
    request = m_captcha;
    request.Cancelled = !shown || m_captchaCancelled;
    request.CaptchaAnswer = request.Cancelled ? QString() : m_captchaAnswer;
    m_captcha = TPvLkCaptchaRequireRec{};
    m_captchaAnswer.clear();
}

void TdmQeTaskManager::ShowVerificationCodeDialog()
{
    TPvJQeTaskVerifyCodeAsk ask;
    {
        std::lock_guard<std::mutex> g(m_captchaLock);
        m_captchaAnswer.clear();
        m_captchaCancelled = true;
        ask.Picture = m_captcha.Picture;
    }
    // no stored account: the single modal dialog; an unreadable picture answers cancelled
    const std::uint8_t result = VerificationCodeRequired(ask);
    std::lock_guard<std::mutex> g(m_captchaLock);
    if (result == PvBlogVerifyAnswer::Answered) {
        m_captchaAnswer = ask.Answer;
        m_captchaCancelled = false;
    } else if (result == PvBlogVerifyAnswer::NewPicture) {
        m_captcha.Value = PvBlogVerifyAnswer::NewPicture;
        m_captchaCancelled = false;
    }
}
