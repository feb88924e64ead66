#include "notes/frmPvJWizardInsertNote.h"

#include "core/controls/PvcxPopupEdit.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "platform/DateTime.h"
#include "platform/data/DataTable.h"

#include <QAction>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of the list's items: a note's id, or a tag's type and name when a group is listed.
constexpr int kNoteIdRole = Qt::UserRole;
constexpr int kTagTypeRole = Qt::UserRole + 1;
constexpr int kTagNameRole = Qt::UserRole + 2;
// Shown characters of a note's first line.
constexpr int kPreviewLength = 200;

bool isGroup(int tagType)
{
    return tagType == PvNoteTagType::Root || tagType == PvNoteTagType::MyTags;
}

QString preview(const QString& content)
{
    QString line = content.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() > kPreviewLength)
        line = line.left(kPreviewLength) + QStringLiteral("...");
    return line;
}

} // namespace

TfrmPvJWizardInsertNote::TfrmPvJWizardInsertNote(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardInsertNote"));
    // Made for one use and freed by its caller, who reads the result after the modal run.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Insert Note"));
    resize(560, 480);

    QWidget* page = Page(0);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cxpeTag = new TPvcxPopupEdit(page);
    cxpeTag->setObjectName(QStringLiteral("cxpeTag"));
    cxpeTag->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
    btnNewNote = new QPushButton(tr("&New Note"), page);
    btnNewNote->setObjectName(QStringLiteral("btnNewNote"));
    btnNewNote->setAutoDefault(false);
    // New notes are written in My Notes; the wizard only picks stored ones.
    btnNewNote->setEnabled(false);
    btnNewNote->setToolTip(tr("Write new notes in My Notes, then insert them here."));
    top->addWidget(cxpeTag, 1);
    top->addSpacing(8);
    top->addWidget(btnNewNote);
    layout->addLayout(top);

    lvNotes = new QTreeWidget(page);
    lvNotes->setObjectName(QStringLiteral("lvNotes"));
    lvNotes->setRootIsDecorated(false);
    lvNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvNotes->setHeaderLabels({tr("Note"), tr("Modified")});
    lvNotes->header()->setStretchLastSection(false);
    lvNotes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvNotes->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(lvNotes, 1);

    // The tag tree lives in the popup of the tag box.
    framNoteTag = new TframNoteTag(page, true);
    framNoteTag->SetHeadersVisible(false);
    framNoteTag->resize(250, 200);
    framNoteTag->hide();
    framNoteTag->ExpandAll();
    cxpeTag->Properties()->SetPopupControl(framNoteTag);
    framNoteTag->OnTagFocused = [this](const QString& name, int tagType) {
        UpdateTagSelection(name, tagType);
        LoadList(tagType);
    };
    framNoteTag->OnClick = [this] { cxpeTag->CloseUp(); };

    acInsert = new QAction(tr("&Insert"), this);
    acInsert->setObjectName(QStringLiteral("acInsert"));
    acInsert->setToolTip(tr("Insert"));
    acInsert->setEnabled(false);
    connect(acInsert, &QAction::triggered, this, [this] { NextStep(); });
    addAction(acInsert);

    connect(acNext, &QAction::triggered, this, [this] { NextStep(); });
    connect(lvNotes, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(lvNotes, &QTreeWidget::itemDoubleClicked, this, [this] { NextStep(); });
    InitThemeClient();
}

TfrmPvJWizardInsertNote::~TfrmPvJWizardInsertNote() = default;

void TfrmPvJWizardInsertNote::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

bool TfrmPvJWizardInsertNote::Execute(QWidget* owner, TPvQjNoteInfoArray& notes)
{
    if (!dmNoteTag)
        return false;
    TfrmPvJWizardInsertNote wizard(owner);
    wizard.ShowNotePage();
    if (!wizard.TfrmPvQjWizard::Execute() || wizard.Result().isEmpty())
        return false;
    notes = wizard.Result();
    return true;
}

bool TfrmPvJWizardInsertNote::PickNoteTexts(QWidget* owner, QStringList& texts)
{
    TPvQjNoteInfoArray notes;
    if (!Execute(owner, notes))
        return false;
    texts.clear();
    for (const TPvQjNoteInfoRec& n : notes)
        texts << n.Content;
    return true;
}

IPvQjDBTaskNote* TfrmPvJWizardInsertNote::store()
{
    if (!NoteStore && dmQessikDB && dmQessikDB->DBTask())
        NoteStore = dmQessikDB->DBTask()->Note();
    return NoteStore.get();
}

void TfrmPvJWizardInsertNote::ShowNotePage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = 0;
    info.Title = tr("Insert Note");
    info.Description = tr("Select a note from relevant tag");
    info.BackButton = {false, 0, QString(), false};
    info.NextButton = {true, 0, tr("&Insert"), true};
    info.CancelButton = {true, 0, tr("&Close"), true};
    info.FocusControl = lvNotes;
    ShowPage(info);
    // With user tags the wizard opens on "My Tags", whose list offers them.
    if (!framNoteTag->LocateFirstUserTag() || !framNoteTag->LocateTag(PvNoteTagType::MyTags, QString()))
        framNoteTag->LocateTag(PvNoteTagType::AllNotes, QString());
    showFocusedTag();
}

void TfrmPvJWizardInsertNote::showFocusedTag()
{
    // Moving the tree's focus lists the tag already; a tag focused before is listed here.
    QString name;
    framNoteTag->GetTagName(name);
    if (m_listed && name == m_tagName && framNoteTag->GetTagType() == m_tagType)
        return;
    UpdateTagSelection(name, framNoteTag->GetTagType());
    LoadList(m_tagType);
}

bool TfrmPvJWizardInsertNote::FocusTag(int tagType, const QString& name)
{
    if (!framNoteTag->LocateTag(tagType, name))
        return false;
    showFocusedTag();
    return true;
}

void TfrmPvJWizardInsertNote::UpdateTagSelection(const QString& name, int tagType)
{
    m_tagName = name;
    m_tagType = tagType;
    cxpeTag->setText(name);
    SetNextCaption(0, isGroup(tagType) ? tr("&Open") : tr("&Insert"));
    updateButtons();
}

bool TfrmPvJWizardInsertNote::focusedIsGroup() const
{
    return isGroup(m_tagType);
}

void TfrmPvJWizardInsertNote::LoadList(int tagType)
{
    m_listed = true;
    lvNotes->clear();
    if (isGroup(tagType)) {
        // The group's member nodes, in the tree's order.
        const int groupId = framNoteTag->Controller() ? framNoteTag->Controller()->GetTagId() : 0;
        struct Member {
            int type;
            QString name;
        };
        QList<Member> members;
        const pv::DataTable& t = *dmNoteTag->cdsNoteTagTable;
        for (const pv::RowId id : t.rowIds()) {
            const pv::DataRecord r = t.record(id);
            if (r.asInteger(QStringLiteral("Pid")) == groupId)
                members.append({int(r.asInteger(QStringLiteral("TagType"))), r.asString(QStringLiteral("TagName"))});
        }
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            return a.type != b.type ? a.type < b.type : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        for (const Member& m : members) {
            auto* item = new QTreeWidgetItem(lvNotes, {m.name, QString()});
            item->setData(0, kTagTypeRole, m.type);
            item->setData(0, kTagNameRole, m.name);
        }
        lvNotes->setSelectionMode(QAbstractItemView::SingleSelection);
        if (lvNotes->topLevelItemCount() > 0)
            lvNotes->setCurrentItem(lvNotes->topLevelItem(0));
        updateButtons();
        return;
    }
    lvNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IPvQjDBTaskNote* s = store();
    if (!s) {
        updateButtons();
        return;
    }
    TPvQjNoteRowArray rows;
    TPvQjExecResultRec result;
    {
        pv::HourglassCursor hourglass;
        switch (tagType) {
        case PvNoteTagType::AllNotes:
            s->LoadAllNotes(rows, result);
            break;
        case PvNoteTagType::Important:
            s->LoadNotesByPriority(1, rows, result);
            break;
        case PvNoteTagType::NotPublished:
            s->LoadNotesByPublished(false, rows, result);
            break;
        case PvNoteTagType::Published:
            s->LoadNotesByPublished(true, rows, result);
            break;
        case PvNoteTagType::Untagged:
            s->LoadNotesByTag(QString(), rows, result);
            break;
        case PvNoteTagType::UserTag:
            s->LoadNotesByTag(m_tagName, rows, result);
            break;
        default:
            break;
        }
    }
    if (result.Failed)
        ShowErrorMessage(result.Message, this);
    for (const TPvQjNoteRowRec& row : rows) {
        auto* item = new QTreeWidgetItem(lvNotes, {preview(row.Content), pv::DateTimeToStr(row.DateTimeModified)});
        item->setData(0, kNoteIdRole, row.Id);
        item->setToolTip(0, row.Content.left(1000));
    }
    updateButtons();
}

void TfrmPvJWizardInsertNote::updateButtons()
{
    const bool selection = !lvNotes->selectedItems().isEmpty();
    acInsert->setEnabled(selection && (m_tagType == PvNoteTagType::Untagged || m_tagType == PvNoteTagType::UserTag));
    EnableButtons(false, selection, true);
}

void TfrmPvJWizardInsertNote::NextStep()
{
    if (focusedIsGroup()) {
        const QTreeWidgetItem* item = lvNotes->currentItem();
        if (item && item->isSelected())
            FocusTag(item->data(0, kTagTypeRole).toInt(), item->data(0, kTagNameRole).toString());
        return;
    }
    m_result.clear();
    // The selection in list order.
    QList<std::int32_t> ids;
    for (int i = 0; i < lvNotes->topLevelItemCount(); ++i)
        if (lvNotes->topLevelItem(i)->isSelected())
            ids << lvNotes->topLevelItem(i)->data(0, kNoteIdRole).toInt();
    if (ids.isEmpty()) {
        ShowInfoMessage(tr("Please select a note to insert."), this);
        return;
    }
    IPvQjDBTaskNote* s = store();
    if (!s)
        return;
    for (const std::int32_t id : ids) {
        TPvLkNoteDataController controller;
        TPvQjExecResultRec result;
        if (!s->GetNote(id, controller, result) || result.Failed || controller.Notes.isEmpty()) {
            // A note deleted meanwhile: say so and let the user pick again.
            ShowErrorMessage(result.Message.isEmpty() ? tr("The note no longer exists.") : result.Message, this);
            m_result.clear();
            LoadList(m_tagType);
            return;
        }
        m_result.append(controller.Notes.first());
    }
    CloseWithOk();
}
