/*
 * Passes on pictures, page templates and provider lists from two bound libraries, and builds the
 * per-user folders for cached data and templates. The constructor binds both libraries and the
 * system service, and the other methods work through those members. Folder paths are composed step
 * by step, with the image cache lying inside the general cache folder. When a library refuses a
 * provider list, the list is cleared and the library's message is shown.
 */
#include "core/dmResourceManager.h"
#include "core/binder/PvJBinders.h"

#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/ui/PvJLibDlg.h"
#include "core/binder/PvJDLLBinder.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// Adds a slash only where one is missing: "a" and "a/" with "b" both give "a/b". An empty folder
// gives "/b", a path at the root.
QString join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

TdmResourceManager::TdmResourceManager()
{
    BindImageRes(m_imageRes);
    BindSystemRes(m_systemRes);
    BindSystemService(m_service);
    // Read once here, so a later theme change does not alter IsThemeActive.
    m_themeActive = m_service && m_service->IsThemeActive();
}

TdmResourceManager::~TdmResourceManager() = default;

bool TdmResourceManager::GetBlogCommentTemplate(int kind, TPvLkGetBlogCommentTemplateResultRec& result)
{
    if (!m_service || !m_systemRes)
        return false;
    QString temp;
    m_service->GetAppTempDir(temp);
    // Without the per-user temporary folder the page would land in the working folder.
    if (temp.isEmpty())
        return false;
    const QString folder = join(temp, QStringLiteral("BlogCommentTemplate"));
    if (!QDir().mkpath(folder))
        return false;
    TPvLkGetBlogCommentTemplateRec request;
    request.Number = std::uint16_t(kind);
    request.Folder = folder;
    // The library fills a local record, so the caller's result is unchanged on every failure.
    TPvLkGetBlogCommentTemplateResultRec answer;
    if (!m_systemRes->GetBlogCommentTemplate(request, answer))
        return false;
    result = answer;
    return true;
}

// Marks Font2 only, by this name with size -1; Font1 keeps its values.
void TdmResourceManager::SetDefaultFontMarker(TPvQjDefaultFontRec& font)
{
    font.Font2.Name = QStringLiteral("(Default Font)");
    font.Font2.Size = -1;
    font.Font2.Color = 0;
}

void TdmResourceManager::GetPingServiceProviders(TPvLkPingServiceProviderArray& providers)
{
    QString message;
    if (!m_systemRes->GetPingServiceProviders(providers, message)) {
        providers.clear();
        ShowErrorMessage(message);
    }
}

void TdmResourceManager::GetTagLinkProviders(TPvLkTagLinkProviderArray& providers)
{
    QString message;
    if (!m_systemRes->GetTagLinkProviders(providers, message)) {
        providers.clear();
        ShowErrorMessage(message);
    }
}

void TdmResourceManager::GetCacheDataFolder(bool createIt, QString& path)
{
    QString appData;
    m_service->GetAppDataFolder(appData);
    path = join(appData, QStringLiteral("Cache Data"));
    if (createIt)
        QDir().mkpath(path);
}

void TdmResourceManager::GetCachedImagesFolder(bool createIt, QString& path)
{
    QString cacheData;
    // No creation is needed at this step, because mkpath below also makes missing parent folders.
    GetCacheDataFolder(false, cacheData);
    path = join(cacheData, QStringLiteral("Images"));
    if (createIt)
        QDir().mkpath(path);
}

// The picture is collected in memory first, so a refusal by the library leaves an existing file
// untouched. The path is set only after the file took every byte; a failed open or a short write
// leaves it as it was.
void TdmResourceManager::SaveImageToFolder(int kind, const QString& folder, QString& path)
{
    if (kind != 0 && kind != 1)
        return;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TPvLkGetImageInfoRec info;
    info.Stream = &buffer;
    if (!m_imageRes->GetImageInfo(kind == 0 ? 6 : 7, info))
        return;
    const QString target = join(folder, info.FileName);
    QFile file(target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(buffer.data()) == buffer.data().size())
        path = target;
}

void TdmResourceManager::LoadImage2(QIODevice* stream)
{
    TPvLkGetImageInfoRec info;
    info.Stream = stream;
    m_imageRes->GetImageInfo(2, info);
}

void TdmResourceManager::CopyImage(int index, QIODevice* stream)
{
    m_imageRes->CopyImage(index, stream);
}
