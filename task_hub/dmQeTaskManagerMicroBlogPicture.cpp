// A long status goes out as a picture of its entry: the microblog library asks for the picture file on
// its worker; the entry is rendered on the main thread into the user's own folder of post pictures.
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "task_hub/dmQeTaskManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void answer(TPvLkSaveArticleToImageInfoRec& rec, bool success, std::uint8_t code, const QString& message, const QString& file)
{
    rec.ExecutionStatus.Success = success;
    rec.ExecutionStatus.ErrorCode = code;
    rec.ExecutionStatus.ErrorMessage = message;
    rec.PictureFile = file;
}

} // namespace

QString TdmQeTaskManagerMicroBlogPart::postPictureFolder()
{
    QString temp;
    if (const pv::IntfPtr<IPvSystemService> system = hub().SystemService())
        system->GetAppTempDir(temp);
    if (temp.isEmpty())
        return {};
    const QString folder = QDir(temp).filePath(QStringLiteral("Microblog Post"));
    if (!QDir().mkpath(folder))
        return {};
    // rendered entries are the user's own: nobody else reads them
    if (!QFile::setPermissions(folder, kOwnerOnly))
        return {};
    return folder;
}

void TdmQeTaskManagerMicroBlogPart::onSaveArticleToImage(TPvLkSaveArticleToImageInfoRec& rec)
{
    const QString folder = postPictureFolder();
    if (folder.isEmpty()) {
        answer(rec, false, 126, QStringLiteral("The folder of post pictures cannot be made."), QString());
        return;
    }
    // The date part is the date-time number itself: no separator reaches the file name.
    const QString stem = QStringLiteral("[%1]%2").arg(rec.ArticleRef).arg(rec.ArticleValue1);
    const QString png = QDir(folder).filePath(stem + QStringLiteral(".png"));
    const QString jpg = QDir(folder).filePath(stem + QStringLiteral(".jpg"));
    if (QFileInfo::exists(png)) {
        answer(rec, true, 0, QString(), png);
        return;
    }
    if (QFileInfo::exists(jpg)) {
        answer(rec, true, 0, QString(), jpg);
        return;
    }
    // Every mode renders PNG here: there is no metafile renderer on this platform.
    std::uint8_t outcome = 2;
    QString error;
    const std::int32_t articleId = rec.ArticleRef;
    const QString text = rec.ArticleText;
    if (!onMain([&] { outcome = MicroBlogHost().RenderArticleToPicture(articleId, text, png, error); })) {
        answer(rec, false, 4, QStringLiteral("Task aborted."), QString());
        return;
    }
    if (outcome == 1) {
        answer(rec, false, 125, QString(), QString());
        return;
    }
    if (outcome != 0 || !QFileInfo::exists(png)) {
        QFile::remove(png);
        answer(rec, false, 126, error, QString());
        return;
    }
    QFile::setPermissions(png, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    answer(rec, true, 0, QString(), png);
}
