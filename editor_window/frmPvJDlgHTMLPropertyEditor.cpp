/*
 * Edits the attributes and script events of one tag in two name and value grids. Prepare loads
 * m_data for the tag and copies its rows into the grids; Collect copies the edited values back
 * into m_data and lets it build the resulting list. Grid row i stands for list entry i in both
 * directions, so the grids must not be sorted or have rows added or removed in between. Execute
 * wraps the two around the modal dialog and changes the caller's list only on OK.
 */
#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The Value cell of an attribute with allowed values edits through a drop-down of them.
class AttributeValueDelegate final : public QStyledItemDelegate {
public:
    // Keeps a reference, not a copy, so the drop-downs follow whatever the dialog loads later; the
    // data must outlive the use of the delegate.
    AttributeValueDelegate(const TdmHTMLProperty& data, QObject* parent) : QStyledItemDelegate(parent), m_data(data) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The attribute's name stands in column 0 of the same row and selects the allowed values;
        // with none, the cell gets the ordinary editor.
        const QStringList values = m_data.ValueList(index.siblingAtColumn(0).data().toString());
        if (values.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cbValueList"));
        box->addItems(values);
        return box;
    }
    // findText gives -1 for a value that is not in the list, and max turns that into 0, so the box
    // then opens on its first item.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Stores the chosen text rather than the index, because ReadRows takes the cell's text as
        // the value.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    const TdmHTMLProperty& m_data;
};

// Both grids share this layout: names in column 0, values in column 1, which ShowRows, ReadRows
// and the delegate rely on.
QTableWidget* MakePropertyGrid(QWidget* parent, const QString& name, const QString& first)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({first, QStringLiteral("Value")});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

} // namespace

TfrmPvJDlgHTMLPropertyEditor::TfrmPvJDlgHTMLPropertyEditor(QWidget* parent) : TfrmPvQjDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    lblTagName = new QLabel(this);
    lblTagName->setObjectName(QStringLiteral("lblTagName"));
    // The labels show the tag in angle brackets; as plain text it is displayed literally instead
    // of being taken for markup.
    lblTagName->setTextFormat(Qt::PlainText);
    SetBoldFont(lblTagName);
    lblCurrentTag = new QLabel(this);
    lblCurrentTag->setObjectName(QStringLiteral("lblCurrentTag"));
    lblCurrentTag->setTextFormat(Qt::PlainText);
    root->addWidget(lblTagName);
    root->addWidget(lblCurrentTag);
    cxpcType = new QTabWidget(this);
    cxpcType->setObjectName(QStringLiteral("cxpcType"));
    grdAttributes = MakePropertyGrid(cxpcType, QStringLiteral("grdAttributes"), QStringLiteral("Attribute"));
    // Only the attribute grid gets the drop-downs; event values are edited with the default
    // editor.
    grdAttributes->setItemDelegateForColumn(1, new AttributeValueDelegate(m_data, grdAttributes));
    grdEvents = MakePropertyGrid(cxpcType, QStringLiteral("grdEvents"), QStringLiteral("Event"));
    cxpcType->addTab(grdAttributes, QStringLiteral("Attibutes"));
    cxpcType->addTab(grdEvents, QStringLiteral("Events"));
    root->addWidget(cxpcType, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    resize(440, 360);
    InitThemeClient();
}

// Setting the count to 0 first discards the items of an earlier tag. Names are made read-only, so
// only values can change, and the first value becomes the current cell.
void TfrmPvJDlgHTMLPropertyEditor::ShowRows(QTableWidget* grid, const QList<TPvJHTMLPropertyRow>& rows)
{
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* name = new QTableWidgetItem(rows[i].Name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid->setItem(i, 0, name);
        grid->setItem(i, 1, new QTableWidgetItem(rows[i].Value));
    }
    if (!rows.isEmpty())
        grid->setCurrentCell(0, 1);
}

// Stops at the shorter of list and grid, and a cell without an item leaves the stored value as it
// was.
void TfrmPvJDlgHTMLPropertyEditor::ReadRows(const QTableWidget* grid, QList<TPvJHTMLPropertyRow>& rows)
{
    for (int i = 0; i < rows.size() && i < grid->rowCount(); ++i)
        if (const QTableWidgetItem* value = grid->item(i, 1))
            rows[i].Value = value->text();
}

void TfrmPvJDlgHTMLPropertyEditor::Prepare(std::uint8_t Mode, const TPvQjHTMLPropertiesArray& Attributes)
{
    const QString tag = TagName(Mode);
    lblTagName->setText(QStringLiteral("<%1>").arg(tag));
    lblCurrentTag->setText(QStringLiteral("Configure attributes and JavaScript events for <%1> tag").arg(tag));
    setWindowTitle(lblCurrentTag->text());
    QString error;
    // A failed load is reported but does not stop the dialog: the grids are then filled from what
    // m_data holds.
    if (!m_data.Load(Mode, Attributes, error))
        ShowErrorMessage(error, this);
    ShowRows(grdAttributes, m_data.Attributes);
    ShowRows(grdEvents, m_data.Events);
    cxpcType->setCurrentIndex(0);
}

// The grids must be read before m_data builds the list, otherwise the user's edits would be
// missing from it.
TPvQjHTMLPropertiesArray TfrmPvJDlgHTMLPropertyEditor::Collect()
{
    ReadRows(grdAttributes, m_data.Attributes);
    ReadRows(grdEvents, m_data.Events);
    return m_data.Collect();
}

// On any result but mrOk the caller's list stays exactly as it was passed in.
int TfrmPvJDlgHTMLPropertyEditor::Execute(std::uint8_t Mode, TPvQjHTMLPropertiesArray& Attributes)
{
    Prepare(Mode, Attributes);
    const int result = ShowModal();
    if (result == mrOk)
        Attributes = Collect();
    return result;
}
