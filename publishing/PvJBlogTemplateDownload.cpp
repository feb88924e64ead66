/*
 * Holds one replaceable callback that downloads a blog template and forwards each request to it;
 * while none is installed, the user sees an explanation and the caller gets mrCancel.
 */
#include "publishing/PvJBlogTemplateDownload.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQj.h"

#include <QString>

namespace PvJBlogTemplateDownloadLocal {
PvJBlogTemplateDownloader& downloader()
{
    static PvJBlogTemplateDownloader installed;
    return installed;
}
} // namespace PvJBlogTemplateDownloadLocal

void PvJSetBlogTemplateDownloader(PvJBlogTemplateDownloader downloader)
{
    PvJBlogTemplateDownloadLocal::downloader() = std::move(downloader);
}

int PvJDownloadBlogTemplate(QWidget* owner, int accountId, int blogListId)
{
    // An empty std::function tests false, so installing one brings the message back.
    if (const PvJBlogTemplateDownloader& run = PvJBlogTemplateDownloadLocal::downloader())
        return run(owner, accountId, blogListId);
    ShowInfoMessage(QStringLiteral("Blog templates are downloaded by the blog account wizard, which is not available in this version."),
                    owner);
    return mrCancel;
}
