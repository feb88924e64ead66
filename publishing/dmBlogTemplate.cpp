#include "publishing/dmBlogTemplate.h"

#include "core/PvJAppPathController.h"

#include <QDir>

TdmBlogTemplate* dmBlogTemplate = nullptr;

QString TdmBlogTemplate::GetTemplateFolder(int id)
{
    QString root = TemplateRoot;
    if (root.isEmpty() && PvJAppPathController)
        root = PvJAppPathController->GetBlogTemplatePath();
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString folder = root + QString::number(id);
    QDir().mkpath(folder);
    return folder;
}
