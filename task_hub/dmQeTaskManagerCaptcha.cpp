// The verification code of a new account's sign-in: the service's worker hands its request to the main
// thread (2324) and waits; the "Verification Code" dialog, in its required mode, shows the pending
// record and its answer or cancel goes back in the record.
#include "task_hub/dmQeTaskManager.h"

#include "task_hub/PvJQeTaskHubMessages.h"

#include <QDebug>
#include <QImage>

namespace {

// A verification picture is small; a larger one is not shown.
constexpr qsizetype kMaxPictureBytes = 1024 * 1024;

} // namespace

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
    TPvLkCaptchaRequireRec record;
    {
        std::lock_guard<std::mutex> g(m_captchaLock);
        m_captchaAnswer.clear();
        m_captchaCancelled = true;
        record = m_captcha;
    }
    // a picture the dialog cannot show is never put to the user: answered cancelled and reported
    QImage picture;
    if (record.Picture.isEmpty() || record.Picture.size() > kMaxPictureBytes || !picture.loadFromData(record.Picture)) {
        const QString text = QStringLiteral("Invalid Image Format: VerifyCodeType: %1; BlogId: %2").arg(0).arg(0);
        qWarning().noquote() << text;
        OnVerificationCodeError(text);
        return;
    }
    QString answer;
    const std::uint8_t result = PhotoHost().ExecuteRequiredVerificationCode(record, answer);
    std::lock_guard<std::mutex> g(m_captchaLock);
    if (result == PvBlogVerifyAnswer::Answered && !answer.trimmed().isEmpty()) {
        m_captchaAnswer = answer;
        m_captchaCancelled = false;
    } else if (result == PvBlogVerifyAnswer::NewPicture) {
        m_captcha.Value = PvBlogVerifyAnswer::NewPicture;
        m_captchaCancelled = false;
    }
}
