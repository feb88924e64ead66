#include "app/PvJBlogArticleSource.h"

#include "editor/PvQjArticleManager.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>

namespace {

// Local pictures stand in the publish HTML under this address until the blog gives theirs.
const QString kPicturePlaceholder = QStringLiteral("pvhttp://P:%1");

QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

std::int8_t tristate(std::uint8_t value)
{
    return value == 255 ? -1 : static_cast<std::int8_t>(value != 0);
}

} // namespace

bool TPvJBlogArticleSource::GetPostContent(std::int32_t articleId, std::int32_t, TPvLkBlogPostContentRec& content,
                                           QString& reason)
{
    // the article utilities own it and stop the blog service before they let it go
    TPvQjArticleManager* manager = TPvQjArticleManager::GetInstance(0);
    if (!manager) {
        reason = QStringLiteral("The entries are not open.");
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        reason = QStringLiteral("No temporary folder for the entry's HTML: %1").arg(folder.errorString());
        return false;
    }
    TPvQjHTMLFilesRec files;
    files.IntroFile = folder.filePath(QStringLiteral("intro.htm"));
    files.MoreFile = folder.filePath(QStringLiteral("more.htm"));
    files.HTMLFile = folder.filePath(QStringLiteral("entry.htm"));
    TPvQjArticleInfoRec info;
    try {
        manager->GetPublishContent(articleId, true, files, info);
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
        return false;
    }

    content = {};
    content.Title = info.Title;
    if (!files.IntroFile.isEmpty()) {
        content.IntroHTML = readText(files.IntroFile);
        content.MoreHTML = readText(files.MoreFile);
    } else {
        content.IntroHTML = readText(files.HTMLFile);
    }
    content.Excerpt = info.Excerpt;
    content.Slug = info.Slug;
    content.Draft = info.Draft != 0;
    content.AllowComments = tristate(info.AllowComments);
    content.AllowPings = tristate(info.AllowPings);
    if (info.PublicationTime.NotChosen == 0)
        content.PostDate = info.PublicationTime.DateTime;
    for (const TPvQjArticlePictureRec& picture : files.Pictures) {
        const QString placeholder = kPicturePlaceholder.arg(picture.Id);
        if (!content.IntroHTML.contains(placeholder) && !content.MoreHTML.contains(placeholder))
            continue;
        // a post must not go out with a picture it cannot carry
        if (picture.Info.LocalFile.isEmpty() || !QFileInfo(picture.Info.LocalFile).isFile()) {
            reason = QStringLiteral("The picture \"%1\" of the entry has no file.")
                         .arg(picture.Info.Title.isEmpty() ? picture.Info.Source : picture.Info.Title);
            return false;
        }
        TPvLkBlogPictureRec rec;
        rec.FileName = picture.Info.LocalFile;
        rec.Placeholder = placeholder;
        content.Pictures.append(rec);
    }
    return true;
}

bool TPvJBlogArticleSource::SaveImportedPost(const TPvLkImportedPostRec&, std::int32_t&, QString& reason)
{
    reason = QStringLiteral("Posts cannot be saved as entries yet.");
    return false;
}
