// Verification codes the blog and photo services ask the user for: the picture goes to a folder of
// this user only, the request to the modal dialog or to the queue of the one non-modal dialog, and
// the answer back to the service that asked.
#include "task_hub/dmQeTaskManagerPhoto.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "photo_service/manager/PvPhotoServiceIntf.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A verification picture is small; a larger reply is not one.
constexpr qsizetype kMaxPictureBytes = 1024 * 1024;

// An ask with this action code counts as one of the photo service even when its PhotoService flag
// is not set.
constexpr std::uint8_t kPhotoServiceAction = 'K';
// The one action whose codes the POST_COM_SKIPCAPTCHA option can skip.
constexpr std::uint8_t kPublishAction = 'H';

// The picture's extension from its content; empty when it is not a picture the dialog shows.
QString pictureExtension(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QString ext;
    // An exception from the graphics library ends as an empty extension, so the caller handles it
    // like a picture of an unknown kind.
    try {
        // a worker binds a graphics utility of its own for the call
        const auto editor = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
        pv::IntfPtr<IPvLkGraphics> graphics;
        if (editor)
            editor->CreateGraphics(graphics);
        if (!graphics)
            return {};
        // QBuffer wants a pointer to a non-const array, and the parameter is const; the copy
        // shares its data until someone writes to it.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        graphics->GetStreamFormatExt(&buffer, ext);
    } catch (...) {
        return {};
    }
    // Lower case first, because the list is compared exactly: "PNG" passes as "png", while any
    // name outside the four gives an empty result.
    ext = ext.toLower();
    static const QStringList shown{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("gif"), QStringLiteral("bmp")};
    return shown.contains(ext) ? ext : QString();
}

// Uses lstat so that a symbolic link is judged as the link itself and fails the directory test.
// The folder must belong to the current user and give no rights to group or others: mode 0700
// passes, while 0755 leaves 055 under the mask and fails.
bool privateFolder(const QString& folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Keeps file names apart when two pictures are stored within the same millisecond; atomic because
// asks may come from several threads.
std::atomic<int> g_pictureCount{0};

} // namespace

// Tries the runtime folder first, then a folder named after the user id under the temporary path.
// The results of mkdir are not looked at, since the folder may exist already; privateFolder
// decides afterwards. An empty string means that no folder met the rule.
QString TdmQeTaskManagerPhotoPart::VerificationPictureFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !privateFolder(base)) {
        base = QDir::tempPath() + QStringLiteral("/pvjotara-%1").arg(::getuid());
        ::mkdir(QFile::encodeName(base).constData(), 0700);
        if (!privateFolder(base))
            return {};
    }
    const QString folder = base + QStringLiteral("/PvJotara-verification");
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return privateFolder(folder) ? folder : QString();
}

// Returns 0 for a cancelled code, 4 when the queued dialog will answer later, and otherwise the
// dialog's AnswerKind with the text in ask.Answer.
std::uint8_t TdmQeTaskManagerPhotoPart::VerificationCodeRequired(TPvJQeTaskVerifyCodeAsk& ask)
{
    TPvJQeTaskVerificationCodeInfoRec request;
    request.TaskAction = ask.TaskAction;
    // The copy sent to the window carries no task interface; the caller's own record keeps its
    // pointer.
    request.TaskAction.TaskIntf = nullptr;
    request.PhotoService = ask.PhotoService || ask.TaskAction.ActionCode == kPhotoServiceAction;
    request.StretchFlag = ask.Value1;
    request.Value2 = ask.Value2;
    ask.Answer.clear();
    // The values in both tables are nonzero, and a nonzero Stage is what makes
    // doVerificationCodeRequired queue the request instead of opening the modal dialog.
    if (ask.AccountId != 0) {
        static const std::uint8_t photoStages[] = {8, 5, 6, 7};
        static const std::uint8_t blogStages[] = {4, 1, 2, 3};
        const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask();
        if (request.PhotoService) {
            if (const pv::IntfPtr<IPvQjDBTaskOnlineStorage> store = PvQjOnlineStorageOf(db)) {
                TPvQjExecResultRec r;
                store->GetPhotoServiceAccount(ask.AccountId, request.TargetName, request.TargetAddress, r);
            }
            // CodeKind is the index: kind 1, which photoVerifyCode sends, gives 5. Kinds from 4 up
            // lie outside the table and get 8, the same as kind 0.
            request.Stage = ask.CodeKind < 4 ? photoStages[ask.CodeKind] : 8;
        } else {
            if (ask.TaskAction.ActionCode == kPublishAction && db) {
                TPvQjExecResultRec r;
                if (db->Options()->GetBoolean(QStringLiteral("POST_COM_SKIPCAPTCHA"), false, r) && !r.Failed)
                    return 0; // the user skips the codes of publishing: answered cancelled at once
            }
            request.TargetName = ask.TargetName;
            request.TargetAddress = ask.TargetAddress;
            request.Stage = ask.CodeKind < 4 ? blogStages[ask.CodeKind] : 4;
        }
    }
    // An unknown picture, a missing folder and a failed write all leave PictureFile empty, so the
    // single test further down catches the three cases.
    const QString ext = pictureExtension(ask.Picture);
    const QString folder = ext.isEmpty() ? QString() : VerificationPictureFolder();
    if (!folder.isEmpty()) {
        const QString name = QStringLiteral("%1/Verify%2_%3.%4")
                                 .arg(folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
                                 .arg(++g_pictureCount)
                                 .arg(ext);
        QFile file(name);
        // NewOnly makes the open fail when the name is taken, so an existing file is not
        // overwritten. Fewer bytes written than the picture has counts as a failure too.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(ask.Picture) == ask.Picture.size()) {
            file.close();
            request.PictureFile = name;
        } else {
            file.remove();
        }
    }
    if (request.PictureFile.isEmpty()) {
        // never crosses into the library: reported, and the code is answered cancelled
        const QString text = QStringLiteral("Invalid Image Format: VerifyCodeType: %1; BlogId: %2").arg(ask.CodeKind).arg(ask.AccountId);
        qWarning().noquote() << text;
        OnVerificationCodeError(text);
        return 0;
    }
    // The message carries the address of this local record, and Queued, Answer and AnswerKind are
    // read back from it below. The handler must be done with the record when Send returns.
    const bool sent = hub().Window().Send(HUB_VERIFICATION_CODE_REQUIRED, reinterpret_cast<qintptr>(&request), 0);
    if (sent && request.Queued)
        return 4; // the queued dialog answers later; its picture goes with the answer
    // Comes before the test of sent, so a message that was not delivered leaves no picture behind
    // either.
    QFile::remove(request.PictureFile);
    if (!sent)
        return 0;
    ask.Answer = request.Answer;
    return request.AnswerKind;
}

void TdmQeTaskManagerPhotoPart::doVerificationCodeRequired(TPvJQeTaskVerificationCodeInfoRec& request)
{
    request.Queued = false;
    if (request.Stage != 0) {
        // The answer may arrive after this object is gone. The shared pointer keeps the flag
        // readable, and the flag is tested before the object is touched.
        const std::shared_ptr<Life> life = m_life;
        request.Queued = PhotoHost().QueueVerificationCode(request, [this, life](const TPvJQeTaskVerificationCodeInfoRec& answer) {
            if (life->alive)
                AnswerVerificationCode(answer);
        });
        if (request.Queued) {
            // From here on the file belongs to AnswerVerificationCode: VerificationCodeRequired
            // returns 4 without deleting it. The lock guards the list against answers arriving on
            // another thread.
            std::lock_guard<std::mutex> g(m_pictureLock);
            m_pictures.append(request.PictureFile);
        } else {
            request.Answer.clear();
            request.AnswerKind = 0;
        }
        return;
    }
    request.Answer.clear();
    request.AnswerKind = 0;
    // When the dialog reports false, whatever it wrote into the answer is dropped and the code
    // counts as cancelled.
    if (!PhotoHost().ExecuteVerificationCode(request)) {
        request.Answer.clear();
        request.AnswerKind = 0;
    }
}

void TdmQeTaskManagerPhotoPart::AnswerVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request)
{
    TPvJVerifyCodeReturnInfoRec answer;
    answer.VerifyCodeInfo.TaskAction = request.TaskAction;
    answer.VerifyCodeInfo.Text3 = request.Answer;
    answer.Answer = request.AnswerKind;
    if (request.AnswerKind != 2) { // a new picture was asked for: the dialog keeps showing this one
        std::lock_guard<std::mutex> g(m_pictureLock);
        // The file is deleted only while it is still listed, so a repeated answer for the same
        // picture does nothing to the disk.
        if (m_pictures.removeOne(request.PictureFile))
            QFile::remove(request.PictureFile);
    }
    if (request.PhotoService) {
        if (m_photoManager)
            m_photoManager->ReturnVerifyCode(answer);
    } else if (const pv::IntfPtr<IPvLkBlogManager> blog = hub().BlogService().Manager()) {
        blog->AnswerVerificationCode(answer);
    }
}

void TdmQeTaskManagerPhotoPart::photoVerifyCode(TPvLkVerifyCodeInfoRec& info, std::uint8_t& code)
{
    // Set first so that the caller reads "cancelled" if something below throws.
    code = 0;
    TPvJQeTaskVerifyCodeAsk ask;
    ask.TaskAction = info.TaskAction;
    ask.AccountId = info.CallerTag;
    ask.CodeKind = 1; // the photo service asks while it signs in
    ask.Value1 = info.Value1;
    ask.Value2 = info.Value2;
    ask.PhotoService = true;
    // The picture comes from the sign-in service's address: http or https only, and small.
    const QUrl url(info.Text2.trimmed());
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        try {
            const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
            QByteArray body;
            if (caller) {
                caller->SetTimeouts(15000, 30000);
                // The size is checked after the download. A body of exactly 1,048,576 bytes is
                // taken; one byte more leaves the picture empty.
                if (caller->Get(url.toString(), body) && caller->GetResponseCode() == 200 && body.size() <= kMaxPictureBytes)
                    ask.Picture = body;
            }
        } catch (...) {
            ask.Picture.clear();
        }
    }
    // Also called with an empty picture: a refused address or failed download then ends in the
    // same report and cancelled result as an unreadable image.
    code = VerificationCodeRequired(ask);
    // With 4 the text comes later through AnswerVerificationCode, so Text3 stays as it was.
    if (code != 4)
        info.Text3 = ask.Answer;
}
