/*
 * Lists blog server programs in the shared picker grid and keeps their records for the lookup by
 * Id. Fill replaces records and rows together, so that the Id of the current row finds the
 * matching engine, while the homepage is read straight from the row.
 */
#include "blog_accounts/ui/framCustomBlogServer.h"

#include "platform/data/DataCursor.h"
#include "platform/data/DataField.h"

namespace {

std::vector<pv::DataField> serverFields()
{
    std::vector<pv::DataField> f(3);
    f[0].name = QStringLiteral("Id");
    f[0].type = pv::FieldType::Integer;
    f[1].name = QStringLiteral("ServerName");
    f[1].type = pv::FieldType::WideString;
    f[1].size = 500;
    f[1].readOnly = true;
    f[1].displayLabel = QStringLiteral("Server");
    f[2].name = QStringLiteral("Homepage");
    f[2].type = pv::FieldType::WideString;
    f[2].size = 250;
    f[2].displayLabel = QStringLiteral("Homepage");
    return f;
}

} // namespace

TframCustomBlogServer::TframCustomBlogServer(QWidget* parent)
    : TframCustomPicker(parent, serverFields(), QStringLiteral("Homepage"), false)
{
    setObjectName(QStringLiteral("framCustomBlogServer"));
}

void TframCustomBlogServer::Fill(const TPvLkSupportedBlogEngineArray& engines)
{
    m_engines = engines;
    std::vector<std::vector<QVariant>> rows;
    for (const TPvLkSupportedBlogEngineRec& e : engines)
        rows.push_back({e.Id, e.ServerName, e.Homepage});
    fillRows(rows);
}

void TframCustomBlogServer::GetSelectedEngine(TPvLkSupportedBlogEngineRec& engine) const
{
    // An empty grid reports Id 0, so without this test an engine numbered 0 could be returned.
    if (RowCount() == 0)
        return;
    const int id = CurrentId();
    for (const TPvLkSupportedBlogEngineRec& e : m_engines)
        if (e.Id == id) {
            engine = e;
            return;
        }
}

void TframCustomBlogServer::GetHomepage(QString& text) const
{
    // The cursor has no row to read in an empty grid; text stays as it was, and LinkAddress then
    // returns an empty string.
    if (RowCount() > 0)
        text = cursor().asString(QStringLiteral("Homepage"));
}

QString TframCustomBlogServer::LinkAddress() const
{
    QString text;
    GetHomepage(text);
    return text;
}
