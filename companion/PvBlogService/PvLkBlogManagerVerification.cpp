// Verification codes (captchas) that a blog's sign-in asks for. A job of a stored account waits with a
// time-out for an answer given later through AnswerVerificationCode; a new account's sign-in (the
// account wizard's) asks OnCaptchaRequired, which answers in place.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

using namespace pvblog_detail;

namespace {

constexpr qsizetype kPictureCap = 1024 * 1024;
constexpr std::int32_t kDefaultVerifyTimeoutMs = 10 * 60 * 1000;
// New pictures one in-place question may ask for before the code counts as unanswered.
constexpr int kMaxNewPictures = 50;

// The picture format named by the first bytes; empty when they name none we show.
QString pictureFormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (bytes.startsWith("BM") && bytes.size() > 14)
        return QStringLiteral("bmp");
    if (bytes.size() > 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QString();
}

} // namespace

void TPvLkBlogManager::fetchVerifyPicture(Job& job, const QString& url, QByteArray& picture, QString& format)
{
    const QUrl at(url);
    const QString scheme = at.scheme().toLower();
    if (!at.isValid() || at.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EPvBlogCallError(PvBlogError::VerificationWrong, QStringLiteral("The verification picture's address is not an http or https address."));
    picture = fetchPage(job, url);
    if (picture.size() > kPictureCap)
        throw EPvBlogCallError(PvBlogError::VerificationWrong, QStringLiteral("The verification picture is larger than 1 MB."));
    format = pictureFormatOf(picture);
    if (format.isEmpty())
        throw EPvBlogCallError(PvBlogError::VerificationWrong, QStringLiteral("The verification picture is not a picture."));
}

class TPvLkBlogManager::Verifier final : public TPvLkBlogVerifier {
public:
    Verifier(TPvLkBlogManager& manager, Job& job, const TPvLkTaskActionRec& action, std::int32_t blogListId, std::uint8_t kind,
             bool inPlace)
        : m_manager(manager), m_job(job), m_action(action), m_blogListId(blogListId), m_kind(kind), m_inPlace(inPlace)
    {
    }

    void Ask(TPvLkCaptchaRequireRec& rec) override
    {
        rec.CaptchaAnswer.clear();
        rec.Cancelled = false;
        if (m_inPlace) {
            askInPlace(rec);
            return;
        }
        QByteArray picture;
        QString format;
        m_manager.fetchVerifyPicture(m_job, rec.CaptchaURL, picture, format);
        std::uint8_t kind = PvBlogVerifyAnswer::Later;
        QString text;
        openRequest();
        if (!m_asked) {
            // the first code of this sign-in: a new request
            TPvLkBlogVerifyCodeRec request;
            request.TaskAction = m_action;
            request.BlogListId = m_blogListId;
            request.CodeKind = m_kind;
            request.Picture = picture;
            request.PictureFormat = format;
            auto handler = m_manager.handlerOf(m_manager.m_onVerifyRequired);
            if (handler) {
                try {
                    handler(request, kind);
                } catch (const std::exception& e) {
                    m_manager.reportError(QString::fromUtf8(e.what()));
                    kind = PvBlogVerifyAnswer::Cancel;
                }
            } else {
                closeRequest();
                return; // nobody to ask: the sign-in fails as unanswered
            }
            text = request.Answer;
        } else {
            // the code given was refused: the same request, a new picture
            checked(picture, format);
        }
        m_asked = true;
        for (;;) {
            if (kind == PvBlogVerifyAnswer::Later && !wait(kind, text)) {
                closeRequest();
                return; // cancelled job, or no answer in time: the sign-in fails
            }
            if (kind != PvBlogVerifyAnswer::NewPicture)
                break;
            m_manager.fetchVerifyPicture(m_job, rec.CaptchaURL, picture, format);
            openRequest();
            checked(picture, format);
            kind = PvBlogVerifyAnswer::Later;
        }
        closeRequest();
        if (kind == PvBlogVerifyAnswer::Answered && !text.trimmed().isEmpty()) {
            rec.CaptchaAnswer = text.trimmed();
            rec.Success = true;
        } else if (kind == PvBlogVerifyAnswer::Answered) {
            rec.Success = false; // an empty answer: none
        } else {
            m_userCancelled = true;
            rec.Cancelled = true;
        }
    }

    void Accepted() override
    {
        if (m_asked && !m_inPlace)
            checked(QByteArray(), QString());
        m_asked = false;
    }

    bool UserCancelled() const override { return m_userCancelled; }

private:
    // The handler answers in the record; a new picture is fetched as often as it asks for one.
    void askInPlace(TPvLkCaptchaRequireRec& rec)
    {
        auto handler = m_manager.handlerOf(m_manager.m_onCaptchaRequired);
        if (!handler)
            return; // nobody to ask: the sign-in fails as unanswered
        for (int round = 0; round <= kMaxNewPictures; ++round) {
            if (m_job.Cancelled)
                return;
            TPvLkCaptchaRequireRec asked = rec;
            asked.Password.clear(); // the program has it; the question does not carry it
            asked.Value = 0;
            m_manager.fetchVerifyPicture(m_job, rec.CaptchaURL, asked.Picture, asked.PictureFormat);
            try {
                handler(asked);
            } catch (const std::exception& e) {
                m_manager.reportError(QString::fromUtf8(e.what()));
                asked.Cancelled = true;
            }
            m_asked = true;
            if (asked.Cancelled) {
                m_userCancelled = true;
                rec.Cancelled = true;
                return;
            }
            if (!asked.CaptchaAnswer.trimmed().isEmpty()) {
                rec.CaptchaAnswer = asked.CaptchaAnswer.trimmed();
                rec.Success = true;
                return;
            }
            if (asked.Value != PvBlogVerifyAnswer::NewPicture)
                break;
        }
        rec.Success = false; // no answer: none
    }

    void checked(const QByteArray& picture, const QString& format)
    {
        TPvLkVerificationCheckedRec rec;
        rec.TaskAction = m_action;
        rec.Result = 1;
        rec.Picture = picture;
        rec.PictureFormat = format;
        m_manager.deliver(m_manager.m_onVerifyChecked, rec);
    }

    // Marks the task as waiting before the user is asked, so an answer given at once is kept.
    void openRequest()
    {
        std::lock_guard<std::mutex> g(m_job.Lock);
        m_job.VerifyPending = true;
        m_job.VerifyAnswered = false;
        m_job.VerifyTaskId = m_action.TaskID;
    }
    void closeRequest()
    {
        std::lock_guard<std::mutex> g(m_job.Lock);
        m_job.VerifyPending = false;
        m_job.VerifyAnswered = false;
    }

    // False when the job was cancelled or no answer came in time.
    bool wait(std::uint8_t& kind, QString& text)
    {
        std::int32_t ms = 0;
        {
            std::lock_guard<std::mutex> g(m_manager.m_lock);
            ms = m_manager.m_verifyTimeoutMs > 0 ? m_manager.m_verifyTimeoutMs : kDefaultVerifyTimeoutMs;
        }
        std::unique_lock<std::mutex> lock(m_job.Lock);
        const bool got = m_job.VerifyReady.wait_for(lock, std::chrono::milliseconds(ms),
                                                    [this] { return m_job.VerifyAnswered || m_job.Cancelled.load(); });
        if (!got || m_job.Cancelled.load())
            return false;
        kind = static_cast<std::uint8_t>(m_job.VerifyAnswer.Answer & 0xff);
        text = m_job.VerifyAnswer.VerifyCodeInfo.Text3;
        m_job.VerifyAnswered = false;
        return true;
    }

    TPvLkBlogManager& m_manager;
    Job& m_job;
    const TPvLkTaskActionRec m_action;
    const std::int32_t m_blogListId;
    const std::uint8_t m_kind;
    const bool m_inPlace;
    bool m_asked = false;
    bool m_userCancelled = false;
};

TPvLkBlogManager::VerifyScope::VerifyScope(TPvLkBlogManager& manager, Job& job, const TPvLkTaskActionRec& action, std::int32_t blogListId,
                                           std::uint8_t kind, bool inPlace)
    : m_verifier(std::make_unique<Verifier>(manager, job, action, blogListId, kind, inPlace))
{
    PvLkThreadVerifier() = m_verifier.get();
}

TPvLkBlogManager::VerifyScope::~VerifyScope()
{
    PvLkThreadVerifier() = nullptr;
}

void TPvLkBlogManager::SetOnVerificationCodeRequired(const TPvLkVerificationCodeRequiredEvent& handler)
{
    setHandler(m_onVerifyRequired, handler);
}

void TPvLkBlogManager::SetOnCaptchaRequired(const TPvLkCaptchaRequiredEvent& handler)
{
    setHandler(m_onCaptchaRequired, handler);
}

void TPvLkBlogManager::SetOnVerificationCodeChecked(const TPvLkVerificationCheckedEvent& handler)
{
    setHandler(m_onVerifyChecked, handler);
}

void TPvLkBlogManager::SetVerificationTimeout(std::int32_t ms)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_verifyTimeoutMs = ms;
}

bool TPvLkBlogManager::AnswerVerificationCode(const TPvJVerifyCodeReturnInfoRec& answer)
{
    const std::int32_t taskId = answer.VerifyCodeInfo.TaskAction.TaskID;
    std::lock_guard<std::mutex> g(m_lock);
    for (const std::unique_ptr<Job>& job : m_jobs) {
        std::lock_guard<std::mutex> jg(job->Lock);
        if (job->Finished || !job->VerifyPending || job->VerifyAnswered || job->VerifyTaskId != taskId)
            continue;
        job->VerifyAnswer = answer;
        job->VerifyAnswered = true;
        job->VerifyReady.notify_all();
        return true;
    }
    return false;
}
