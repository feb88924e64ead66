#include "publishing/dmBlogTemplate.h"

#include "core/PvJAppPathController.h"

#include <QDir>
#include <algorithm>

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

void TdmBlogTemplate::AddTemplateNode(int id, int pid, bool exists, std::uint8_t kind)
{
    m_rows.push_back(Row{id, pid, kind, exists});
}

void TdmBlogTemplate::RemoveBlog(int id)
{
    const auto blog = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.Kind == 1 && r.Id == id; });
    if (blog == m_rows.end())
        return;
    std::erase_if(m_rows, [&](const Row& r) { return (r.Kind == 1 && r.Id == id) || r.Pid == id; });
}

void TdmBlogTemplate::SetTemplateExists(int id, bool exists)
{
    for (Row& r : m_rows)
        if (r.Id == id) {
            r.TemplateExist = exists;
            return;
        }
}
