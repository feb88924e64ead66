/*
 * Lets the user add, rename, delete and tick locations, saving each change at once through
 * dmLocation instead of on closing. The grid model reads rows through the dialog's cursor m_list,
 * and the dialog's methods pass that same cursor to dmLocation for their writes. A click or tick
 * arrives as a grid row number, which rowId turns into the location's id before anything is saved.
 * Without dmLocation the dialog still opens, but with an empty grid and no model.
 */
#include "photos/frmPvJDlgAddLocation.h"

#include "article_library/frmPvJDlgRename.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmLocation.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <exception>

namespace {

const QString kLocationField = QStringLiteral("PQZJLC_LOCATION");
const QString kUseField = QStringLiteral("PQZJLC_USE");
const QString kIdField = QStringLiteral("PQZJLC_ID");
constexpr int kLocationWidth = 50;

// Hooks the duplicate check into the rename dialog under kRenameKind, the kind that RenameRow
// passes to it.
void registerRenameTest()
{
    TfrmPvJDlgRename::SetDuplicateTest(
        TfrmPvJDlgAddLocation::kRenameKind,
        {[](std::int64_t rowId, const QString& name) {
             // The row's own name is no clash; any other location holding the text is.
             if (!dmLocation)
                 return false;
             // Trimmed because RenameRow trims the name before saving, so the test sees the text
             // that would be stored.
             const std::int64_t found = dmLocation->FindLocationId(name.trimmed());
             // Renaming id 5 to a text found at id 5 passes, found at id 7 it is a clash, and 0
             // means that no location has it.
             return found != 0 && found != rowId;
         },
         TdmLocation::kLocationExists});
}

} // namespace

// The location list with its in-use check box and two button columns (edit, delete). The check box
// does not post through the cursor: the dialog saves the row's flag through the data module.
class TPvJLocationGridModel : public pv::DataTableModel {
public:
    TPvJLocationGridModel(pv::DataCursor& cursor, QObject* parent)
        : pv::DataTableModel(cursor, {kLocationField, kUseField}, parent)
    {
    }
    // Carries a tick to the dialog's SetRowInUse; while it is unset, setData accepts the tick and
    // nothing is saved.
    std::function<void(int row, bool use)> OnUseChanged;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The base class knows two fields, so the button columns have to be counted here. A valid
        // parent has no children in a flat table.
        return parent.isValid() ? 0 : TfrmPvJDlgAddLocation::colDelete + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (index.column()) {
        case TfrmPvJDlgAddLocation::colUse:
            if (role == Qt::CheckStateRole)
                return useOf(index.row()) ? Qt::Checked : Qt::Unchecked;
            // Other roles stay empty, which keeps the flag's value from being drawn as text beside
            // the check box.
            return {};
        case TfrmPvJDlgAddLocation::colEdit:
        case TfrmPvJDlgAddLocation::colDelete: {
            const bool edit = index.column() == TfrmPvJDlgAddLocation::colEdit;
            if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
                return edit ? QStringLiteral("Edit") : QStringLiteral("Delete");
            if (role == Qt::DecorationRole)
                return m_style->standardIcon(edit ? QStyle::SP_FileDialogDetailedView : QStyle::SP_TrashIcon);
            return {};
        }
        default:
            return pv::DataTableModel::data(index, role);
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == TfrmPvJDlgAddLocation::colUse)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != TfrmPvJDlgAddLocation::colUse || role != Qt::CheckStateRole)
            return false;
        // The value is handed on and not kept here: the tick is painted from the record that useOf
        // reads, so it follows what the table holds.
        if (OnUseChanged)
            OnUseChanged(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return pv::DataTableModel::headerData(section, orientation, role);
        switch (section) {
        case TfrmPvJDlgAddLocation::colLocation: return QStringLiteral("Location");
        case TfrmPvJDlgAddLocation::colUse: return QStringLiteral("In Use");
        // The edit and delete columns get a blank heading instead of the default section number.
        default: return QString();
        }
    }
    bool useOf(int row) const
    {
        // A row number that no longer maps to a record counts as not in use, and the table is not
        // asked for it.
        const pv::RowId id = rowId(row);
        return id != pv::kNoRow && cursor().table().record(id).asBoolean(kUseField);
    }
    // Must be called before the model is given to a view, since data() uses the pointer for the
    // button icons without a null test.
    void setStyle(QStyle* style) { m_style = style; }

private:
    QStyle* m_style = nullptr;
};

TfrmPvJDlgAddLocation::TfrmPvJDlgAddLocation(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgAddLocation"));
    setWindowTitle(tr("Location Setup"));
    registerRenameTest();
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon, nullptr, this).pixmap(32, 32));

    auto* layout = new QVBoxLayout(cxtsMain);
    auto* entry = new QHBoxLayout();
    auto* caption = new QLabel(tr("Location:"), cxtsMain);
    edtLocation = new QLineEdit(cxtsMain);
    edtLocation->setObjectName(QStringLiteral("edtLocation"));
    edtLocation->setMaxLength(kLocationWidth);
    caption->setBuddy(edtLocation);
    btnAdd = new QPushButton(tr("&Add"), cxtsMain);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // Keeps the button from becoming the dialog's automatic default, which Enter would press.
    btnAdd->setAutoDefault(false);
    entry->addWidget(caption);
    entry->addWidget(edtLocation, 1);
    entry->addWidget(btnAdd);
    layout->addLayout(entry);

    cxgLocation = new QTableView(cxtsMain);
    cxgLocation->setObjectName(QStringLiteral("cxgLocation"));
    cxgLocation->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxgLocation->setSelectionMode(QAbstractItemView::SingleSelection);
    cxgLocation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxgLocation->verticalHeader()->hide();
    cxgLocation->setWordWrap(false);
    layout->addWidget(cxgLocation, 1);

    if (dmLocation) {
        // A cursor of the dialog's own over the module's rows: the list changes everywhere at once,
        // while other views keep their focus.
        m_list = std::make_unique<pv::DataCursor>(*dmLocation->cdsLocation, true);
        // Sorted by name, so an added or renamed location can change the row numbers of others.
        // The methods below therefore save by id.
        m_list->setIndexFieldNames(kLocationField);
        m_model = new TPvJLocationGridModel(*m_list, this);
        m_model->setStyle(style());
        m_model->OnUseChanged = [this](int row, bool use) { SetRowInUse(row, use); };
        cxgLocation->setModel(m_model);
        QHeaderView* header = cxgLocation->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Fixed);
        // A single section can be addressed once the model is set, because the header has no
        // sections before that. The name column takes the width the fixed ones leave.
        header->setSectionResizeMode(colLocation, QHeaderView::Stretch);
        cxgLocation->setColumnWidth(colUse, 60);
        cxgLocation->setColumnWidth(colEdit, 28);
        cxgLocation->setColumnWidth(colDelete, 28);
    }
    // Clicks on the check box column are left out here, as they reach SetRowInUse through the
    // model's setData.
    connect(cxgLocation, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == colEdit)
            RenameRow(index.row());
        else if (index.column() == colDelete)
            DeleteRow(index.row());
    });
    connect(cxgLocation, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Limited to the name column, because in the edit column the first click of the pair
        // already opens the rename dialog.
        if (index.column() == colLocation)
            RenameRow(index.row());
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    edtLocation->installEventFilter(this);

    // One page: only "&Close", which ends with OK.
    TPvQjPageInfoRec page;
    page.PageIndex = 0;
    page.Title = tr("Location Setup");
    page.Description = tr("Add, edit or remove location");
    page.CancelButton = PvQjWizardButton(true, 1);
    page.FocusControl = edtLocation;
    ShowPage(page);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithOk(); });
    InitThemeClient();
}

TfrmPvJDlgAddLocation::~TfrmPvJDlgAddLocation()
{
    // The model holds a reference to the cursor in m_list. As a child of the dialog it would be
    // deleted after the members are gone, so it is detached from the view and deleted while the
    // cursor still exists.
    cxgLocation->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

void TfrmPvJDlgAddLocation::Execute(QWidget* owner)
{
    TfrmPvJDlgAddLocation dialog(owner);
    // The result is not needed, since the changes are already saved when the dialog closes.
    dialog.ShowModal();
}

void TfrmPvJDlgAddLocation::showEvent(QShowEvent* event)
{
    TfrmPvQjWizard::showEvent(event);
    edtLocation->setFocus();
}

bool TfrmPvJDlgAddLocation::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the box adds; it never reaches the dialog's buttons.
    if (watched == edtLocation && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddClick();
            return true;
        }
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}

// Goes from grid row to the cursor's row id and then to the stored location id. It gives 0 for a
// missing model or row, and a nonzero result tells callers that m_model and m_list exist.
std::int64_t TfrmPvJDlgAddLocation::rowId(int row) const
{
    if (!m_model)
        return 0;
    const pv::RowId id = m_model->rowId(row);
    return id == pv::kNoRow ? 0 : m_list->table().record(id).asInteger(kIdField);
}

void TfrmPvJDlgAddLocation::AddClick()
{
    // Text of blanks alone becomes empty here and is turned down like an empty box.
    const QString name = edtLocation->text().trimmed();
    edtLocation->setFocus();
    if (name.isEmpty()) {
        ShowInfoMessage(tr("Please enter a location name."), this);
        return;
    }
    if (!dmLocation || !m_list)
        return;
    try {
        // Inside the try block, so an exception from the lookup is shown in the same way as one
        // from saving.
        if (dmLocation->LocationExists(name)) {
            ShowInfoMessage(TdmLocation::kLocationExists, this);
            return;
        }
        // Id 0 asks for a new location, which starts as in use. The box is cleared on a nonzero
        // result; otherwise the typed text stays for another attempt.
        if (dmLocation->SaveLocation(*m_list, name, 0, true) != 0)
            edtLocation->clear();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    edtLocation->setFocus();
}

void TfrmPvJDlgAddLocation::RenameRow(int row)
{
    const std::int64_t id = rowId(row);
    if (id == 0)
        return;
    const pv::DataRecord rec = m_list->table().record(m_model->rowId(row));
    const QString name = rec.asString(kLocationField);
    // Read before the dialog opens and passed back on saving, so that a rename keeps the in-use
    // flag.
    const bool use = rec.asBoolean(kUseField);
    TfrmPvJDlgRename dialog(this);
    // The id lets the duplicate test recognise the row's own name. A result other than 1 leaves
    // the location as it was.
    if (dialog.Execute(tr("Rename Location"), tr("New Location:"), id, kRenameKind, tr("location"), name) != 1)
        return;
    try {
        dmLocation->SaveLocation(*m_list, dialog.NewName.trimmed(), id, use);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TfrmPvJDlgAddLocation::DeleteRow(int row)
{
    const std::int64_t id = rowId(row);
    if (id == 0)
        return;
    // The name serves the question alone; the deletion goes by id.
    const QString name = m_list->table().record(m_model->rowId(row)).asString(kLocationField);
    if (AskYesNo(tr("Do you want to delete \"%1\"?").arg(name), this) != kMrYes)
        return;
    try {
        dmLocation->DeleteLocation(*m_list, id);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TfrmPvJDlgAddLocation::SetRowInUse(int row, bool use)
{
    const std::int64_t id = rowId(row);
    if (id == 0)
        return;
    const QString name = m_list->table().record(m_model->rowId(row)).asString(kLocationField);
    try {
        // Saving takes the whole row, so the stored name is sent along unchanged. The nonzero id
        // makes this an update, where AddClick passes 0.
        dmLocation->SaveLocation(*m_list, name, id, use);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}
