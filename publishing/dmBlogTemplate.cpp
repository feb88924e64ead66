/*
 * Keeps the template tree as one flat list, in which a row names its parent by id, and makes the
 * folders for downloaded templates. LoadTemplates puts in the root row, then passes the store's
 * records through AddTemplates and AddTemplateNode to SetTemplateRow, the one place that appends.
 * The id alone is the key, so a second record of the same id renames a row instead of adding one.
 * SetTemplateRow also moves CurrentRow, and a caller that must keep it has to put it back.
 */
#include "publishing/dmBlogTemplate.h"

#include "article_library/dmMyArticle.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/PvJAppPathController.h"
#include "core/db/dmQessikDB.h"

#include <QDir>
#include <algorithm>

TdmBlogTemplate* dmBlogTemplate = nullptr;

TdmBlogTemplate::TdmBlogTemplate()
{
    if (PvJAppPathController)
        TemplateRoot = PvJAppPathController->GetBlogTemplatePath();
}

void TdmBlogTemplate::LoadTemplates()
{
    LoadTemplates(dmQessikDB ? dmQessikDB->DBTask() : nullptr);
}

void TdmBlogTemplate::LoadTemplates(IPvQjDBTask* dbTask)
{
    ++LoadCount;
    m_rows.clear();
    CurrentRow = -1;
    SetTemplateRow(-1, 0, QStringLiteral("Select Blog Template"), true, 0);
    if (!dbTask)
        return;
    TPvLkBlogListTemplateArray templates;
    TPvQjExecResultRec result;
    dbTask->BlogList()->GetBlogListTemplates(TemplateRoot, templates, result);
    if (!result.Failed)
        AddTemplates(templates);
    CurrentRow = 0;
}

void TdmBlogTemplate::AddTemplates(const TPvLkBlogListTemplateArray& templates)
{
    // Adding moves CurrentRow to the row touched. The saved index stays right because rows are
    // only renamed or appended here, so none changes its place.
    const int current = CurrentRow;
    for (const TPvLkBlogListTemplateRec& t : templates)
        AddTemplateNode(t.Id, t.Pid, t.TemplateExist, t.TemplateType, t.Name);
    CurrentRow = current;
}

void TdmBlogTemplate::AddTemplateNode(int id, int pid, bool exists, std::int16_t templateType, const QString& name)
{
    // With no row 5 yet, a record of id 12, parent 5 and kind 2 gives two rows: blog 5 under 0,
    // then template 12 under 5. Later templates of blog 5 find its row there.
    if (templateType == 2 && IndexOf(pid) < 0) {
        QString blogName;
        if (NodeName)
            blogName = NodeName(pid);
        else if (dmMyArticle)
            blogName = dmMyArticle->GetNodeName(pid);
        SetTemplateRow(pid, 0, blogName, false, 1);
    }
    SetTemplateRow(id, pid, name, exists, templateType);
}

void TdmBlogTemplate::SetTemplateRow(int id, int pid, const QString& name, bool exists, std::int16_t templateType)
{
    const int at = IndexOf(id);
    if (at >= 0) {
        // a known row is only renamed: its parent, kind and presence stay
        m_rows[std::size_t(at)].TemplateName = name;
        CurrentRow = at;
        return;
    }
    Row r;
    r.Id = id;
    r.Pid = pid;
    r.TemplateName = name;
    r.TemplateType = templateType;
    r.TemplateExist = exists;
    m_rows.push_back(r);
    CurrentRow = int(m_rows.size()) - 1;
}

QString TdmBlogTemplate::GetTemplateFolder(int id)
{
    QString root = TemplateRoot;
    if (root.isEmpty() && PvJAppPathController)
        root = PvJAppPathController->GetBlogTemplatePath();
    // The root may come with or without its final slash: both "x" and "x/" give "x/7" for id 7.
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString folder = root + QString::number(id);
    QDir().mkpath(folder);
    return folder;
}

void TdmBlogTemplate::RemoveBlog(int id)
{
    const auto blog = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.TemplateType == 1 && r.Id == id; });
    if (blog == m_rows.end())
        return;
    std::erase_if(m_rows, [&](const Row& r) { return (r.TemplateType == 1 && r.Id == id) || r.Pid == id; });
    // The cursor is only pulled back inside the list: at 4 with two rows left it becomes 1, and -1
    // stays -1.
    CurrentRow = m_rows.empty() ? -1 : std::min(CurrentRow, int(m_rows.size()) - 1);
}

void TdmBlogTemplate::SetTemplateExists(int id, bool exists)
{
    if (const int at = IndexOf(id); at >= 0)
        m_rows[std::size_t(at)].TemplateExist = exists;
}

bool TdmBlogTemplate::IsTemplateRow(int id) const
{
    const int at = IndexOf(id);
    return at >= 0 && m_rows[std::size_t(at)].TemplateType == 2;
}

int TdmBlogTemplate::IndexOf(int id) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == id)
            return int(i);
    return -1;
}
