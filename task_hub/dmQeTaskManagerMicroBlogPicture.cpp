// A long status goes out as a picture of its entry: the microblog library asks for the picture file on
// its worker; the entry is rendered on the main thread into the user's own folder of post pictures.
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "platform/Exception.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void answer(TPvLkSaveArticleToImageInfoRec& rec, bool success, std::uint8_t code, const QString& message, const QString& file)
{
    rec.ExecutionStatus.Success = success;
    rec.ExecutionStatus.ErrorCode = code;
    rec.ExecutionStatus.ErrorMessage = message;
    rec.PictureFile = file;
}

// The size of the status text on the picture, in points.
constexpr std::int32_t kWatermarkTextSize = 18;

struct Framed {
    QByteArray picture;
    bool jpeg = false;
    QString error; // set: nothing could be made
};

// The rendered entry between its frames, under its text. Runs on the library's worker with a graphics
// utility of its own: the hub's belongs to the main thread.
Framed frameEntry(const QString& renderedFile, const QString& text, const QString& fontName, QByteArray frame0,
                  QByteArray frame1)
{
    Framed result;
    QFile rendered(renderedFile);
    if (!rendered.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The rendered entry cannot be read.");
        return result;
    }
    pv::IntfPtr<IPvLkGraphics> graphics;
    try {
        if (const auto editor = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"),
                                                                     QStringLiteral("GetPhotoEditorTask")))
            editor->CreateGraphics(graphics);
    } catch (const pv::Exception&) {
        graphics = nullptr;
    }
    if (!graphics) {
        // no photo editor library: the entry goes out unframed rather than not at all
        result.picture = rendered.readAll();
        return result;
    }
    QBuffer top(&frame0);
    QBuffer bottom(&frame1);
    top.open(QIODevice::ReadOnly);
    bottom.open(QIODevice::ReadOnly);
    QByteArray composed;
    QBuffer output(&composed);
    output.open(QIODevice::ReadWrite);
    std::uint8_t kind = 0;
    try {
        graphics->AddTextWatermark(text, fontName, kind, &output, &top, &bottom, &rendered, kWatermarkTextSize);
    } catch (const pv::Exception& e) {
        result.error = e.message();
        return result;
    }
    output.close();
    result.picture = composed;
    result.jpeg = kind == 1;
    return result;
}

// Written under a temporary name and renamed: a picture found in the folder is always a whole one.
bool savePicture(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    return QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    // Every mode renders PNG here: there is no metafile renderer on this platform. The entry is rendered
    // under a name of its own, so a rendering that stops half-way is never answered as the picture.
    QTemporaryFile renderFile(QDir(folder).filePath(QStringLiteral("render-XXXXXX.png")));
    if (!renderFile.open()) {
        answer(rec, false, 126, QStringLiteral("The folder of post pictures cannot be written."), QString());
        return;
    }
    renderFile.close();
    const QString rendered = renderFile.fileName();
    std::uint8_t outcome = 2;
    QString error;
    QByteArray frame0;
    QByteArray frame1;
    QString fontName;
    const std::int32_t articleId = rec.ArticleRef;
    const QString text = rec.ArticleText;
    const bool delivered = onMain([&] {
        IPvJQeTaskMicroBlogHost& host = MicroBlogHost();
        outcome = host.RenderArticleToPicture(articleId, text, rendered, error);
        if (outcome != 0)
            return;
        QBuffer stream0(&frame0);
        QBuffer stream1(&frame1);
        stream0.open(QIODevice::ReadWrite);
        stream1.open(QIODevice::ReadWrite);
        host.LoadImageResStreamPair(&stream0, &stream1);
        fontName = host.GetArticleEditorFontName();
    });
    if (!delivered) {
        answer(rec, false, 4, QStringLiteral("Task aborted."), QString());
        return;
    }
    if (outcome == 1) {
        answer(rec, false, 125, QString(), QString());
        return;
    }
    if (outcome != 0 || QFileInfo(rendered).size() == 0) {
        answer(rec, false, 126, error, QString());
        return;
    }
    const Framed framed = frameEntry(rendered, text, fontName, frame0, frame1);
    if (!framed.error.isEmpty()) {
        answer(rec, false, 126, framed.error, QString());
        return;
    }
    const QString target = framed.jpeg ? jpg : png;
    if (!savePicture(target, framed.picture) || !QFileInfo::exists(target)) {
        QFile::remove(target);
        answer(rec, false, 126, QStringLiteral("The picture of the entry cannot be saved."), QString());
        return;
    }
    answer(rec, true, 0, QString(), target);
}
