/*
 * Turns a tag's stored description into editable rows and the rows back into name and value pairs.
 * Load fetches the description, builds both tables with empty values and then lays the caller's
 * pairs over them. Collect reads the same two tables, so edits made in the rows between the two
 * calls are what it returns.
 */
#include "editor_window/dmHTMLProperty.h"

#include "core/binder/PvJBinders.h"

namespace {

// What the link and picture dialogs edit themselves.
QStringList EditedElsewhere(std::uint8_t kind)
{
    switch (kind) {
    case 0: return {QStringLiteral("href"), QStringLiteral("title")};
    case 1:
        return {QStringLiteral("src"),    QStringLiteral("height"), QStringLiteral("width"),
                QStringLiteral("align"),  QStringLiteral("border"), QStringLiteral("hspace"),
                QStringLiteral("vspace"), QStringLiteral("alt"),    QStringLiteral("title")};
    default: return {};
    }
}

TPvJHTMLPropertyRow* FindPropertyRow(QList<TPvJHTMLPropertyRow>& rows, const QString& name)
{
    for (TPvJHTMLPropertyRow& row : rows)
        if (row.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

} // namespace

QString TdmHTMLProperty::TagName(std::uint8_t kind)
{
    switch (kind) {
    case 0: return QStringLiteral("a");
    case 1: return QStringLiteral("img");
    case 2: return QStringLiteral("table");
    default: return QString();
    }
}

bool TdmHTMLProperty::Load(std::uint8_t kind, const TPvQjHTMLPropertiesArray& attributes, QString& errorText)
{
    m_kind = kind;
    TPvLkHTMLTagPropertiesRec description;
    errorText.clear();
    try {
        pv::IntfPtr<IPvLkSystemRes> res;
        BindSystemRes(res);
        if (!res)
            errorText = QStringLiteral("The system resource library is not available.");
        else if (!res->GetHTMLTagProperties(TagName(kind), description, errorText) && errorText.isEmpty())
            errorText = QStringLiteral("There is no description of the tag <%1>.").arg(TagName(kind));
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
    }
    if (!errorText.isEmpty())
        return false;

    // Nothing is cleared until the description is known to be there, which keeps the old tables
    // intact after a failure.
    Attributes.clear();
    m_valueLists.clear();
    const QStringList skipped = EditedElsewhere(kind);
    for (const TPvLkHTMLTagAttributeRec& a : description.Attributes) {
        // A skipped name gets no row, so its pair finds no place below and Collect does not return
        // it; for "a" that holds for href and title.
        if (skipped.contains(a.Name, Qt::CaseInsensitive))
            continue;
        Attributes.append({a.Name, QString()});
        if (!a.Values.isEmpty()) {
            QStringList values = a.Values;
            // Sorting comes before the empty entry is put in front: "right", "left" becomes "",
            // "left", "right".
            values.sort();
            values.prepend(QString());
            m_valueLists.insert(a.Name, values);
        }
    }
    Events.clear();
    for (const QString& e : description.Events)
        Events.append({e, QString()});
    // Attributes are searched first, so a name found in both tables fills the attribute row. Of
    // repeated pairs the last one stays.
    for (const TPvQjHTMLPropertiesRec& pair : attributes) {
        if (TPvJHTMLPropertyRow* row = FindPropertyRow(Attributes, pair.Name))
            row->Value = pair.Value;
        else if (TPvJHTMLPropertyRow* event = FindPropertyRow(Events, pair.Name))
            event->Value = pair.Value;
    }
    return true;
}

TPvQjHTMLPropertiesArray TdmHTMLProperty::Collect() const
{
    TPvQjHTMLPropertiesArray result;
    for (const QList<TPvJHTMLPropertyRow>* rows : {&Attributes, &Events})
        for (const TPvJHTMLPropertyRow& row : *rows)
            if (!row.Value.isEmpty())
                result.append({row.Name, row.Value});
    return result;
}
