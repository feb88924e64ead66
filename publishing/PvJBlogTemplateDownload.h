#pragma once
// Downloading a blog list's template, a step of the blog account wizard. The wizard installs itself
// here; until it does, the request says why nothing can be downloaded.
#include <functional>

class QWidget;

// Answers the wizard's modal result: 1 when the template was downloaded.
using PvJBlogTemplateDownloader = std::function<int(QWidget* owner, int accountId, int blogListId)>;
void PvJSetBlogTemplateDownloader(PvJBlogTemplateDownloader downloader);
int PvJDownloadBlogTemplate(QWidget* owner, int accountId, int blogListId);
