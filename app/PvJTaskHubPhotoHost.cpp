#include "app/PvJTaskHubPhotoHost.h"

#include "publishing/frmPvJDlgCaptchaAuthentication.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>

#include <memory>

namespace {

class TPvJTaskHubPhotoHost final : public IPvJQeTaskPhotoHost {
public:
    explicit TPvJTaskHubPhotoHost(TdmQeTaskManager& hub) : m_hub(hub) {}
    ~TPvJTaskHubPhotoHost() override { ReleaseVerificationDialog(); }

    bool ExecuteVerificationCode(TPvJQeTaskVerificationCodeInfoRec& request) override
    {
        TfrmPvJDlgCaptchaAuthentication* dialog = GetCaptchaDialog();
        if (!request.PhotoService)
            followVerdicts();
        QString answer;
        request.AnswerKind = dialog->ExecuteSingle(request.PictureFile, request.StretchFlag, answer, request.Value2);
        request.Answer = request.AnswerKind == 1 ? answer : QString();
        // the blog service may refuse the code: the dialog then asks again and answers the hub
        if (request.AnswerKind == 1 && m_single)
            m_single->AwaitVerdict(request);
        return true;
    }

    // The one modal "Verification Code" dialog, made on first use.
    TfrmPvJDlgCaptchaAuthentication* GetCaptchaDialog()
    {
        if (!m_single) {
            m_single = new TfrmPvJDlgCaptchaAuthentication;
            m_single->setAttribute(Qt::WA_DeleteOnClose, false);
            m_single->SetSingleCaption(QStringLiteral("Verification Code"));
            // a code asked again after the service refused one goes back as the queued ones do
            m_single->OnCaptchaAuthenticationAction = [this](const TPvJQeTaskVerificationCodeInfoRec& answer) {
                m_hub.AnswerVerificationCode(answer);
            };
        }
        return m_single;
    }

    std::uint8_t ExecuteRequiredVerificationCode(const TPvLkCaptchaRequireRec& record, QString& answer) override
    {
        // made for this record and freed after it
        TfrmPvJDlgCaptchaAuthentication dialog;
        followVerdicts();
        dialog.SetRequiredRecord(record);
        if (dialog.ExecuteRequired() != QDialog::Accepted)
            return 0;
        dialog.GetAnswerText(answer);
        return 1;
    }

    bool QueueVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request,
                               std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)> answer) override
    {
        if (!request.PhotoService)
            followVerdicts();
        if (!m_dialog) {
            m_dialog = new TfrmPvJDlgCaptchaAuthentication;
            m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        m_dialog->OnCaptchaAuthenticationAction = std::move(answer);
        m_dialog->AddRequest(request);
        return true;
    }

    void ReleaseVerificationDialog() override
    {
        delete m_single.data();
        m_single.clear();
        if (m_dialog) {
            m_dialog->OnCaptchaAuthenticationAction = nullptr;
            delete m_dialog.data();
        }
        m_dialog.clear();
    }

    QString GetWebAlbumName(std::int32_t albumId, std::uint8_t methodType) override
    {
        // The program's target tree first; the store when the photo data are not loaded.
        QString name;
        try {
            if (dmImageUploadMethod)
                dmImageUploadMethod->GetUploadMethodName(albumId, methodType, name);
            if (name.isEmpty() && dmPhotoAlbum)
                dmPhotoAlbum->GetWebAlbumName(albumId, name);
        } catch (const std::exception&) {
            // An alert without the album's name is still an alert.
            name.clear();
        }
        if (!name.isEmpty() || dmImageUploadMethod)
            return name;
        const pv::IntfPtr<IPvQjDBTaskOnlineStorage> store = PvQjOnlineStorageOf(m_hub.ThreadDBTask());
        if (!store)
            return {};
        TPvQjExecResultRec r;
        return store->GetWebAlbumName(albumId, r);
    }

    QString GetPhotoTitle(std::int32_t photoId) override
    {
        if (dmPhotoAlbum) {
            QString title;
            try {
                dmPhotoAlbum->GetPhotoTitle(photoId, title);
            } catch (const std::exception&) {
                title.clear();
            }
            return title;
        }
        const pv::IntfPtr<IPvQjDBTask> db = m_hub.ThreadDBTask();
        if (!db)
            return {};
        TPvQjPhotoInfoRec photo;
        TPvQjExecResultRec r;
        return db->Photo()->GetPhoto(photoId, 0, photo, r) ? photo.Name : QString();
    }

private:
    // The blog manager the hub has bound now (it may bind another after a sign-in) tells the
    // dialogs whether it took their codes.
    void followVerdicts() { TfrmPvJDlgCaptchaAuthentication::BindBlogManager(m_hub.BlogService().Manager()); }

    TdmQeTaskManager& m_hub;
    QPointer<TfrmPvJDlgCaptchaAuthentication> m_dialog;
    QPointer<TfrmPvJDlgCaptchaAuthentication> m_single;
};

std::unique_ptr<TPvJTaskHubPhotoHost>& photoHost()
{
    static std::unique_ptr<TPvJTaskHubPhotoHost> host;
    return host;
}

} // namespace

void PvJConnectTaskHubPhoto(TdmQeTaskManager& hub)
{
    photoHost() = std::make_unique<TPvJTaskHubPhotoHost>(hub);
    hub.SetPhotoHost(photoHost().get());
}

void PvJDisconnectTaskHubPhoto(TdmQeTaskManager& hub)
{
    hub.SetPhotoHost(nullptr);
    photoHost().reset();
}
