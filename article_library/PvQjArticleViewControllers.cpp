/*
 * Links four navigation panes (status tree, tag tree, calendar, blog tree) to one article list. A
 * pane reports a new focus through a callback. The controller ignores it unless it is Active, then
 * calls showNode, which loads the list and announces the selection. When an entry is saved,
 * ArticleChanged decides from the focused node whether its row is updated or removed, or the list
 * reloaded. InitView must run first: it fills the pane with callbacks silenced, restores the focus
 * remembered in the shared views file and sets Loaded, without which the destructor writes nothing
 * back.
 */
#include "article_library/PvQjArticleViewControllers.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framArticleStatus.h"
#include "article_library/framArticleTagView.h"
#include "article_library/framCalendar.h"
#include "article_library/framMyArticle.h"
#include "article_library/frmPvJDlgRename.h"
#include "blog_accounts/dmBloggingDB.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <cmath>
#include <utility>

namespace PvQjArticleViewControllersLocal {

// The number under which PvQjFileStorage hands out the path of the views file that all four
// controllers share, each under its own section.
constexpr int kViewsFileNumber = 5;
constexpr double kNoDate = -70000.0;

// Counts days from 30 December 1899, so 1 January 1900 gives 2. This is the form in which showNode
// takes dates and in which the calendar's focus is stored.
double dayNumber(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The inverse of dayNumber. The fraction is the time of day and is dropped, so 2.75 still gives 1
// January 1900. Floor rather than a cast keeps values below zero on their own day: -0.25 gives 29
// December 1899.
QDate dateOf(double value)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

// Reads of the views file never fail: a missing or broken file gives the defaults.
template <class F>
void readViews(F&& read)
{
    // The callback assigns into the caller's variables, so the caller must set its defaults before
    // the call. With no path the callback is not run at all.
    const QString file = TPvQjCustomArticleViewController::ViewsFile();
    if (file.isEmpty())
        return;
    try {
        const pv::IniFile ini(file, pv::IniFile::Mode::Memory);
        read(ini);
    } catch (const std::exception&) {
    }
}

// Writes that cannot reach the file lose only the remembered focus.
template <class F>
void writeViews(F&& write)
{
    const QString file = TPvQjCustomArticleViewController::ViewsFile();
    if (file.isEmpty())
        return;
    try {
        pv::IniFile ini(file, pv::IniFile::Mode::Memory);
        write(ini);
        // The file is updated once, after the callback has written all its values; a callback that
        // throws skips this step.
        ini.UpdateFile();
    } catch (const std::exception&) {
    }
}

// Runs a handler of a frame's event; errors are shown, never passed into Qt.
template <class F>
void guarded(F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// Whether the stored entry was never shared (no last-shared time); true without a database.
bool neverShared(std::int64_t id)
{
    // An id without a row also counts as never shared, the same as a row whose time is null.
    if (!dmQessikDB)
        return true;
    const auto rows = dmQessikDB->Select(QStringLiteral("select PQZJAR_LAST_PUB_DATETIME from PV_QZJ_ARTICLE where PQZJAR_ID = ?"),
                                         {QVariant::fromValue<qlonglong>(id)});
    return rows.isEmpty() || rows.first().value(0).isNull();
}

} // namespace PvQjArticleViewControllersLocal

namespace avcLocal = PvQjArticleViewControllersLocal;

// --- base --------------------------------------------------------------------------------------

TPvQjCustomArticleViewController::TPvQjCustomArticleViewController(std::uint8_t viewType) : ViewType(viewType)
{
    // Frame() and the derived constructors cast these controls to TPvQjFrameControl without a
    // check, so whatever replaces them must be of that type.
    NavigationDisplay->Control = std::make_unique<TPvQjFrameControl>();
    DataDisplay->Control = std::make_unique<TPvQjFrameControl>();
}

TPvQjCustomArticleViewController::~TPvQjCustomArticleViewController()
{
    // The actions are created without a parent, so this list owns them. It runs after the derived
    // destructor has deleted the pane and any menu inside it that still showed these actions.
    qDeleteAll(ViewActions);
}

QString TPvQjCustomArticleViewController::ViewsFile()
{
    // An empty path means there is no file storage; readViews then leaves the defaults and
    // writeViews does nothing.
    return PvQjFileStorage ? PvQjFileStorage->FilePath(avcLocal::kViewsFileNumber) : QString();
}

TframMyArticle* TPvQjCustomArticleViewController::Frame() const
{
    // Null until a TframMyArticle has been placed in the data display, so callers test the result
    // before each use.
    auto* control = static_cast<TPvQjFrameControl*>(DataDisplay->Control.get());
    return control ? qobject_cast<TframMyArticle*>(control->Frame.data()) : nullptr;
}

int TPvQjCustomArticleViewController::GetSelectedValue()
{
    // The value reported for the selection is the number of records in the article list, or 0
    // while there is no list.
    return Frame() ? Frame()->GetRecordCount() : 0;
}

bool TPvQjCustomArticleViewController::baseArticleChanged(const TPvQjDBArticleRowRec& Info)
{
    return Frame() ? Frame()->UpdateArticle(Info) : false;
}

bool TPvQjCustomArticleViewController::ArticleChanged(const TPvQjDBArticleRowRec& Info)
{
    return baseArticleChanged(Info);
}

void TPvQjCustomArticleViewController::RemoveArticle(std::int64_t ArticleId)
{
    if (Frame())
        Frame()->RemoveArticle(ArticleId);
}

void TPvQjCustomArticleViewController::showNode(int nodeKind, int id, int subKind, double date, const QString& name)
{
    // The meaning of id, subKind and date depends on nodeKind. The controllers here pass 0 for a
    // day, 3 for a blog-tree node, 5 for a status, 7 for a tag-tree node and 9 for a month. The
    // selection change is announced even when there is no list to fill.
    if (Frame())
        Frame()->ShowNode(false, nodeKind, id, subKind, date, name);
    DoSelectionChanged();
}

QAction* TPvQjCustomArticleViewController::addAction(int tag, const char* name, const QString& caption)
{
    // The tag goes into the action's data, while the position in ViewActions is the order of
    // creation. Code that uses ViewActions.at(n) needs both to agree, so actions must be added in
    // tag order.
    auto* action = new QAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    ViewActions << action;
    return action;
}

// --- status ------------------------------------------------------------------------------------

TPvQjArticleStatusViewController::TPvQjArticleStatusViewController() : TPvQjCustomArticleViewController(1)
{
    // The controller owns this frame: the display control just refers to it, and the destructor
    // deletes it.
    StatusFrame = new TframArticleStatus();
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = StatusFrame;
    StatusFrame->OnStatusChanged = [this](int status) {
        // Several controllers can exist at once and share the screen, so a change in a pane that
        // is not active must not replace the list that is showing.
        if (Active)
            avcLocal::guarded([&] { showNode(5, 0, status, 0, QString()); });
    };
}

TPvQjArticleStatusViewController::~TPvQjArticleStatusViewController()
{
    // The status must be read before the frame is deleted. A view that never finished InitView has
    // only the frame's initial status, and writing that would overwrite the remembered one.
    if (Loaded)
        avcLocal::writeViews([this](pv::IniFile& ini) { ini.WriteInteger(QStringLiteral("StatusView"), QStringLiteral("LastFocusedStatusType"), StatusFrame->GetSelectedStatus()); });
    delete StatusFrame;
}

void TPvQjArticleStatusViewController::Refresh()
{
    showNode(5, 0, StatusFrame->GetSelectedStatus(), 0, QString());
}

void TPvQjArticleStatusViewController::InitView()
{
    // Binding and selecting would otherwise report a status change and load the list in the middle
    // of set-up. With the handler out, the list stays as it is until Refresh or the next change of
    // focus.
    auto handler = std::exchange(StatusFrame->OnStatusChanged, nullptr);
    StatusFrame->BindData();
    int status = 1;
    avcLocal::readViews([&](const pv::IniFile& ini) { status = ini.ReadInteger(QStringLiteral("StatusView"), QStringLiteral("LastFocusedStatusType"), 1); });
    StatusFrame->SelectStatus(status);
    StatusFrame->OnStatusChanged = handler;
    Loaded = true;
}

void TPvQjArticleStatusViewController::ExpandAll()
{
    StatusFrame->ExpandTree();
}

void TPvQjArticleStatusViewController::CollapseAll()
{
    StatusFrame->CollapseTree();
}

bool TPvQjArticleStatusViewController::ArticleChanged(const TPvQjDBArticleRowRec& Info)
{
    // Tells whether the saved entry still fits the focused status. Status 0 leaves the list alone;
    // 1 and 3 take any entry; 4 to 7 test the entry; other values take none. With status 4
    // focused, an entry saved with Draft false fails the test, so its row is removed and the
    // result is false.
    bool belongs = false;
    switch (StatusFrame->GetSelectedStatus()) {
    case 0: return false;
    case 1:
    case 3: belongs = true; break;
    case 4: belongs = Info.Draft; break;
    case 5: belongs = Info.Locked; break;
    // The row record is not used for this test: the last-shared time is read from the database, so
    // the entry must already be stored when ArticleChanged is called.
    case 6: belongs = avcLocal::neverShared(Info.ArticleId); break;
    case 7: belongs = !avcLocal::neverShared(Info.ArticleId); break;
    default: break;
    }
    if (belongs)
        return baseArticleChanged(Info);
    RemoveArticle(Info.ArticleId);
    return false;
}

// --- tag ---------------------------------------------------------------------------------------

TPvQjArticleTagViewController::TPvQjArticleTagViewController() : TPvQjCustomArticleViewController(2)
{
    TagFrame = new TframArticleTagView(nullptr, true);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = TagFrame;
    TagFrame->SetShowRoot(true);
    TagFrame->SetShowHeaders(false);
    TagFrame->SetShowDeleteColumn(false);
    TagFrame->SetShowSelectionColumn(false);
    // The fixed nodes and the tags both show: a tag must be there to be focused, dropped on or deleted.
    TagFrame->OnFocusedTagChanged = [this](const QString& name, int type) { focusedTagChanged(name, type); };
    // Dropping articles is not tied to Active, unlike the focus callback above, because the drop
    // changes stored data and not just what is shown.
    TagFrame->OnArticlesDropped = [this](std::int64_t id, const QString& tag, std::uint8_t flag) {
        avcLocal::guarded([&] { ArticlesDropped(id, tag, flag); });
    };
    acNewTag = addAction(0, "acNewTag", QStringLiteral("&New Tag"));
    acDeleteTag = addAction(1, "acDeleteTag", QStringLiteral("&Delete Tag"));
    QObject::connect(acNewTag, &QAction::triggered, [this] {
        avcLocal::guarded([this] {
            TfrmPvJDlgRename dialog;
            dialog.edtName->setMaxLength(200);
            // A result of 1 means the dialog was accepted; with any other result no tag is added.
            if (dialog.Execute(QStringLiteral("Jotara Tag Name"), QStringLiteral("Tag Name:"), 0, 3, QStringLiteral("Tag Name"), QString()) == 1)
                TagFrame->AddTag(dialog.NewName);
        });
    });
    QObject::connect(acDeleteTag, &QAction::triggered, [this] { avcLocal::guarded([this] { TagFrame->DeleteFocusedTagAsked(); }); });
    pv::SetCommandIcon(acNewTag, QStringLiteral("list-add"));
    pv::SetCommandIcon(acDeleteTag, QStringLiteral("list-remove"));
    // The menu is a child of TagFrame and goes with it. The actions in it stay in ViewActions and
    // are deleted later by the base destructor.
    pmenuTag = new QMenu(TagFrame);
    pmenuTag->setObjectName(QStringLiteral("pmenuTag"));
    pmenuTag->addActions({acNewTag, acDeleteTag});
    QTreeView* tree = TagFrame->Tree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, pmenuTag, [this, tree](const QPoint& point) {
        // The right button focused the node under it: Delete Tag follows that node.
        updateActions();
        pmenuTag->popup(tree->viewport()->mapToGlobal(point));
    });
    updateActions();
}

TPvQjArticleTagViewController::~TPvQjArticleTagViewController()
{
    if (Loaded)
        avcLocal::writeViews([this](pv::IniFile& ini) {
            // Name and type are stored as a pair because InitView needs both to find the node
            // again. The mask keeps the low seven bits of the type, so 143 is stored as 15.
            ini.WriteString(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagName"), TagFrame->GetFocusedName());
            ini.WriteInteger(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagType"), TagFrame->GetFocusedType() & 127);
        });
    delete TagFrame;
}

void TPvQjArticleTagViewController::updateActions()
{
    // Delete Tag is available just for real tags; the fixed nodes of the tree cannot be deleted.
    acDeleteTag->setEnabled(!TagFrame->FocusedIsNotTag());
}

void TPvQjArticleTagViewController::focusedTagChanged(const QString& name, int type)
{
    if (!Active)
        return;
    // An error from showNode is shown and ends here, so the state of Delete Tag is still brought
    // up to date with the new focus.
    avcLocal::guarded([&] { showNode(7, 0, type, 0, name); });
    updateActions();
}

void TPvQjArticleTagViewController::FocusItem(int Id)
{
    TagFrame->BeginTreeUpdate();
    TagFrame->FocusTagId(Id);
    TagFrame->EndTreeUpdate();
}

void TPvQjArticleTagViewController::Refresh()
{
    // There is no test of Active here and errors go to the caller, unlike the callback path. The
    // type is passed with all its bits, as focusedTagChanged does.
    showNode(7, 0, TagFrame->GetFocusedType(), 0, TagFrame->GetFocusedName());
    updateActions();
}

void TPvQjArticleTagViewController::InitView()
{
    // Silences the focus callback while the tree is bound and the stored tag is focused, so the
    // list is not loaded for nodes passed on the way.
    auto handler = std::exchange(TagFrame->OnFocusedTagChanged, nullptr);
    TagFrame->BeginTreeUpdate();
    try {
        TagFrame->BindTagTree();
        QString name;
        int type = 0;
        avcLocal::readViews([&](const pv::IniFile& ini) {
            name = ini.ReadString(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagName"), QString());
            type = ini.ReadInteger(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagType"), 0);
        });
        TagFrame->FocusTag(type, name);
    } catch (...) {
        // A failed bind must still end the tree update and give the callback back, or the pane
        // would stay frozen and mute. Loaded remains false, so the destructor keeps the focus
        // stored earlier.
        TagFrame->EndTreeUpdate();
        TagFrame->OnFocusedTagChanged = handler;
        throw;
    }
    TagFrame->EndTreeUpdate();
    TagFrame->OnFocusedTagChanged = handler;
    Loaded = true;
    updateActions();
}

void TPvQjArticleTagViewController::ExpandAll()
{
    TagFrame->ExpandTree();
}

void TPvQjArticleTagViewController::CollapseAll()
{
    TagFrame->CollapseTree();
}

bool TPvQjArticleTagViewController::ArticleChanged(const TPvQjDBArticleRowRec& Info)
{
    // Works like the status view's test, but on the masked type of the focused node. Types 0 and
    // 14 leave the list alone, 2 and 9 take any entry, 3 to 6 test the entry itself, and 12 and 15
    // depend on its tags. Anything else drops the row.
    bool belongs = false;
    switch (TagFrame->GetFocusedType() & 127) {
    case 0:
    case 14: return false;
    case 2:
    case 9: belongs = true; break;
    case 3: belongs = Info.Draft; break;
    case 4: belongs = Info.Locked; break;
    case 5: belongs = avcLocal::neverShared(Info.ArticleId); break;
    case 6: belongs = !avcLocal::neverShared(Info.ArticleId); break;
    case 12:
    case 15: {
        QStringList tags;
        // The TagsOfArticle hook, when set, is asked in place of the database. With neither of
        // them the list stays empty, which makes the entry fit type 12 and not type 15.
        if (TagsOfArticle) {
            tags = TagsOfArticle(Info.ArticleId);
        } else if (dmQessikDB) {
            for (const QVariantList& row : dmQessikDB->Select(QStringLiteral("select PQZJAT_TAG_NAME from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ?"),
                                                              {QVariant::fromValue<qlonglong>(Info.ArticleId)}))
                tags << row.value(0).toString();
        }
        // Type 12 holds entries without tags. Type 15 is a single tag, compared by name without
        // regard to case: with "News" focused, an entry tagged "work" and "news" belongs and its
        // row is updated.
        if ((TagFrame->GetFocusedType() & 127) == 12) {
            belongs = tags.isEmpty();
        } else {
            const QString focused = TagFrame->GetFocusedName().toLower();
            for (const QString& tag : tags)
                belongs = belongs || tag.toLower() == focused;
        }
        break;
    }
    default: break;
    }
    if (belongs)
        return baseArticleChanged(Info);
    RemoveArticle(Info.ArticleId);
    return false;
}

void TPvQjArticleTagViewController::ArticlesDropped(std::int64_t ArticleId, const QString& TagName, std::uint8_t DropFlag)
{
    if (!dmArticle)
        return;
    TPvQjDBArticleRowRec info;
    dmArticle->AssignArticleTag(ArticleId, TagName, info, DropFlag);
    // AssignArticleTag may leave the record without an id. The dropped id is filled in so that
    // ArticleChanged updates or removes the right row. An entry that has just received a tag thus
    // leaves the list when the untagged node (type 12) is focused.
    if (info.ArticleId == 0)
        info.ArticleId = ArticleId;
    ArticleChanged(info);
}

// --- date --------------------------------------------------------------------------------------

TPvQjArticleDateViewController::TPvQjArticleDateViewController() : TPvQjCustomArticleViewController(3)
{
    CalendarFrame = new TframCalendar();
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = CalendarFrame;
    // The callback carries two dates; the list shows one day, so the second is ignored.
    CalendarFrame->OnDaySelected = [this](const QDate& date, const QDate&) { daySelected(date); };
    CalendarFrame->OnMonthSelected = [this](int month, int year) { monthSelected(month, year); };
}

TPvQjArticleDateViewController::~TPvQjArticleDateViewController()
{
    if (Loaded)
        avcLocal::writeViews([this](pv::IniFile& ini) {
            const QString section = QStringLiteral("DateView");
            // The navigator date is stored as a whole day number, which InitView turns back into a
            // date with dateOf.
            ini.WriteInteger(section, QStringLiteral("LastFocusedDate"), int(avcLocal::dayNumber(CalendarFrame->GetNavigatorDate())));
            ini.WriteInteger(section, QStringLiteral("LastActiveYear"), CalendarFrame->GetYear());
            ini.WriteInteger(section, QStringLiteral("LastActiveMonth"), CalendarFrame->GetFocusedMonth());
            ini.WriteInteger(section, QStringLiteral("LastActiveViewModeFreeEdition"), CalendarFrame->CalendarMode());
            ini.WriteBool(section, QStringLiteral("ExpandMonthViewCalendar"), CalendarFrame->CalendarExpanded());
        });
    delete CalendarFrame;
}

void TPvQjArticleDateViewController::daySelected(const QDate& date)
{
    if (Active)
        avcLocal::guarded([&] { showNode(0, 0, 0, avcLocal::dayNumber(date), QString()); });
}

void TPvQjArticleDateViewController::monthSelected(int month, int year)
{
    // For a month node the year travels in the id and the month in subKind: March 2024 becomes
    // showNode(9, 2024, 3, today). The date given along is the current day, not a day of that
    // month.
    if (Active)
        avcLocal::guarded([&] { showNode(9, year, month, avcLocal::dayNumber(QDate::currentDate()), QString()); });
}

void TPvQjArticleDateViewController::SetCalendarMode(int Mode)
{
    // Reloading the months moves their cursor: the focused month is kept across it.
    const int month = CalendarFrame->GetFocusedMonth();
    CalendarFrame->SetCalendarMode(Mode);
    if (Mode == 1) {
        CalendarFrame->ReloadMonths();
        CalendarFrame->FocusMonth(month);
    }
    // The switch changes what the list stands for, so it is loaded anew: the navigator's day in
    // mode 0, the focused month otherwise.
    Refresh();
}

int TPvQjArticleDateViewController::GetCalendarMode() const
{
    return CalendarFrame->CalendarMode();
}

void TPvQjArticleDateViewController::SetMonthViewDate(double Value)
{
    // Just the year and month of the value count: 45366.5 is 15 March 2024, so the year becomes
    // 2024 and month 3 is focused. The year goes first so that the month is focused within the
    // right year.
    const QDate date = avcLocal::dateOf(Value);
    CalendarFrame->SetYear(date.year());
    CalendarFrame->FocusMonth(date.month());
}

void TPvQjArticleDateViewController::RefreshNavigator()
{
    // Both calendars are refreshed whichever is showing, so the marks are already right when the
    // mode changes.
    CalendarFrame->DayCalendar->RefreshStorage();
    CalendarFrame->MonthCalendar->RefreshStorage();
}

void TPvQjArticleDateViewController::SetBoldDays(bool Value)
{
    CalendarFrame->DayCalendar->SetBoldDays(Value);
    CalendarFrame->MonthCalendar->SetBoldDays(Value);
}

void TPvQjArticleDateViewController::Refresh()
{
    if (CalendarFrame->CalendarMode() == 0) {
        showNode(0, 0, 0, avcLocal::dayNumber(CalendarFrame->GetNavigatorDate()), QString());
    } else {
        // The month is read before the counts are refreshed and focused again afterwards, so that
        // renewing the counts does not change which month the list shows.
        const int month = CalendarFrame->GetFocusedMonth();
        CalendarFrame->RefreshMonthCounts();
        CalendarFrame->FocusMonth(month);
        showNode(9, CalendarFrame->GetYear(), CalendarFrame->GetFocusedMonth(), avcLocal::dayNumber(QDate::currentDate()), QString());
    }
}

void TPvQjArticleDateViewController::InitView()
{
    // Both callbacks are taken out because setting the year, date and month below would each be
    // able to load the list. They are put back on success and on failure.
    auto day = std::exchange(CalendarFrame->OnDaySelected, nullptr);
    auto month = std::exchange(CalendarFrame->OnMonthSelected, nullptr);
    try {
        const QDate today = QDate::currentDate();
        // These are the defaults when the file or a key is missing: today, the current year, month
        // 1, the day calendar, and expanded.
        int focused = int(avcLocal::dayNumber(today)), year = today.year(), activeMonth = 1, mode = 0;
        bool expanded = true;
        avcLocal::readViews([&](const pv::IniFile& ini) {
            const QString section = QStringLiteral("DateView");
            focused = ini.ReadInteger(section, QStringLiteral("LastFocusedDate"), focused);
            year = ini.ReadInteger(section, QStringLiteral("LastActiveYear"), year);
            activeMonth = ini.ReadInteger(section, QStringLiteral("LastActiveMonth"), 1);
            mode = ini.ReadInteger(section, QStringLiteral("LastActiveViewModeFreeEdition"), 0);
            expanded = ini.ReadBool(section, QStringLiteral("ExpandMonthViewCalendar"), true);
        });
        // Stored values out of range fall back to the defaults.
        QDate date = avcLocal::dateOf(focused);
        // A stored 0, for example, is 30 December 1899, fails the lower bound and becomes today.
        if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
            date = today;
        if (year < 1900 || year > 9999)
            year = today.year();
        // Values from -1 to 12 are kept as they are; 13 or -2 becomes 1.
        if (activeMonth < -1 || activeMonth > 12)
            activeMonth = 1;
        // The order matters: the months are loaded for the year just set, and a month can be
        // focused once they are there. A stored mode other than 1 selects the day calendar.
        CalendarFrame->SetYear(year);
        CalendarFrame->ReloadMonths();
        CalendarFrame->SetNavigatorDate(date);
        CalendarFrame->SetLastActiveMonth(activeMonth);
        CalendarFrame->FocusMonth(activeMonth);
        CalendarFrame->SetCalendarMode(mode == 1 ? 1 : 0);
        CalendarFrame->SetCalendarExpanded(expanded);
    } catch (...) {
        // Loaded is not set on this path, so the destructor does not replace the stored values
        // with those of a half-filled calendar.
        CalendarFrame->OnDaySelected = day;
        CalendarFrame->OnMonthSelected = month;
        throw;
    }
    CalendarFrame->OnDaySelected = day;
    CalendarFrame->OnMonthSelected = month;
    Loaded = true;
}

void TPvQjArticleDateViewController::ExpandAll()
{
    CalendarFrame->SetCalendarExpanded(true);
}

bool TPvQjArticleDateViewController::ArticleChanged(const TPvQjDBArticleRowRec& Info)
{
    // The saved entry's day now holds an entry: both calendars mark it.
    RefreshNavigator();
    const QDate date = avcLocal::dateOf(Info.ArticleDate);
    switch (CalendarFrame->CalendarMode()) {
    case 0:
        // In day mode an entry whose date was moved to another day leaves the list.
        if (date == CalendarFrame->GetNavigatorDate())
            return baseArticleChanged(Info);
        RemoveArticle(Info.ArticleId);
        return false;
    case 1: {
        bool result = false;
        if (date.year() == CalendarFrame->GetYear() && date.month() == CalendarFrame->GetFocusedMonth())
            result = baseArticleChanged(Info);
        else
            RemoveArticle(Info.ArticleId);
        // The counts belong to the whole year, so they are renewed even when the entry lies in
        // another month. With March 2024 focused, an entry dated 10 May 2024 is removed from the
        // list, the counts are refreshed, March is focused again and the result is false.
        if (date.year() == CalendarFrame->GetYear()) {
            const int month = CalendarFrame->GetFocusedMonth();
            CalendarFrame->RefreshMonthCounts();
            CalendarFrame->FocusMonth(month);
        }
        return result;
    }
    default: return false;
    }
}

// --- blog list ---------------------------------------------------------------------------------

TPvJBlogListViewPaneFactory& PvJBlogListViewPaneFactory()
{
    // A function-local static exists from its first use, so another module can register its
    // factory during start-up in any order. It must be set before the blog-list controller is
    // built, because the constructor reads it once.
    static TPvJBlogListViewPaneFactory factory;
    return factory;
}

TPvQjBlogListViewController::TPvQjBlogListViewController() : TPvQjCustomArticleViewController(4)
{
    // Two set-ups are possible. With a pane, the tree and data controller are the pane's and
    // m_model stays null. Without one, a plain tree is built here and, if the data module exists,
    // this object obtains its own controller and model. Most methods below branch on m_pane for
    // that reason.
    if (const TPvJBlogListViewPaneFactory& make = PvJBlogListViewPaneFactory())
        m_pane = make();
    if (m_pane) {
        BlogListTree = m_pane->PaneTree();
        m_controller = m_pane->PaneController();
        static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_pane->PaneWidget();
        m_pane->OnFocusedChanged = [this](const TPvLkBlogListViewItemInfoRec& item) {
            // m_focusHandlerOn is off while code here moves the focus itself, so such moves do not
            // load the list.
            if (m_focusHandlerOn && Active)
                avcLocal::guarded([&] { nodeSelected(item); });
        };
        m_pane->OnContextMenu = [this](int type, int x, int y) { contextMenuAt(type, QPoint(x, y)); };
        m_pane->OnDeleteKey = [this](const TPvLkBlogListViewItemInfoRec& item) {
            // The Delete key acts on accounts alone; on a blog or another node it does nothing.
            // Tag 2 is Delete Account.
            if (PvBlogListKind::IsAccount(item.BlogListType))
                avcLocal::guarded([&] { runAccountAction(2, item); });
        };
    } else {
        BlogListTree = new QTreeView();
        BlogListTree->setObjectName(QStringLiteral("framBlogListView"));
        BlogListTree->header()->hide();
        static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = BlogListTree;
    }
    if (dmMyArticle && !m_pane) {
        m_controller = dmMyArticle->NewBlogListDataController();
        m_controller->SetViewType(PvBlogListView::Navigation);
        // The model is a child of the tree and reads through the controller's view cursor, so the
        // controller must outlive both.
        m_model = new pv::DataTreeModel(m_controller->ViewCursor(), {QStringLiteral("Name")}, QStringLiteral("Id"), QStringLiteral("Pid"), BlogListTree);
        BlogListTree->setModel(m_model);
        QObject::connect(BlogListTree->selectionModel(), &QItemSelectionModel::currentChanged, BlogListTree, [this] {
            if (!m_focusHandlerOn || !Active)
                return;
            TPvLkBlogListViewItemInfoRec item;
            // The selection model has already stored the new current index when it sends this
            // signal, so the item read here is the newly focused one.
            GetFocusedItem(item);
            avcLocal::guarded([&] { nodeSelected(item); });
        });
    }
    // The three arrays run in parallel, and the index is both the action's tag and its place in
    // ViewActions. ContextMenuFor, updateAccountActions, runAction and runAccountAction rely on
    // these numbers, so a new command belongs at the end.
    static const char* const names[] = {"acNewBlogAccount", "acBlogAccountSettings", "acDeleteBlogAccount", "acBlogAccountWizard",
                                        "acViewBlogPage", "acCopyBlogURL"};
    static const char* const captions[] = {"New Account", "Account Settings", "Delete Account", "Update Account",
                                           "&View Web Jotara Page", "&Copy URL to clipboard"};
    static const char* const icons[] = {"list-add", "document-properties", "edit-delete", "view-refresh", "web-browser", "edit-copy"};
    for (int tag = 0; tag < 6; ++tag) {
        QAction* action = addAction(tag, names[tag], QString::fromLatin1(captions[tag]));
        QObject::connect(action, &QAction::triggered, [this, tag] { avcLocal::guarded([&] { runAction(tag); }); });
        pv::SetCommandIcon(action, QString::fromLatin1(icons[tag]));
    }
    // Nothing has been focused yet, so type 0 sets the starting state of the commands.
    updateAccountActions(0);
    m_menu = new QMenu(BlogListTree);
    m_menu->setObjectName(QStringLiteral("pmenuBlogList"));
    if (m_pane)
        return; // the pane reports the Delete key and right clicks itself
    // Delete in the tree deletes the focused account (while that command is on).
    QAction* deleteAccount = ViewActions.at(2);
    deleteAccount->setShortcut(QKeySequence(QKeySequence::Delete));
    // The key works while the tree itself has the keyboard focus, so pressing Delete in another
    // field of the window does not remove an account.
    deleteAccount->setShortcutContext(Qt::WidgetShortcut);
    BlogListTree->addAction(deleteAccount);
    BlogListTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(BlogListTree, &QWidget::customContextMenuRequested, m_menu, [this](const QPoint& point) { contextMenuRequested(point); });
}

QMenu* TPvQjBlogListViewController::ContextMenuFor(int NodeType)
{
    // One menu is refilled on each call, so the returned pointer stays owned by the tree and its
    // content lasts until the next call. Clearing does not delete the commands, which belong to
    // ViewActions or to the frame's job actions. Kinds without a menu give null.
    m_menu->clear();
    updateAccountActions(NodeType);
    const bool account = PvBlogListKind::IsAccount(NodeType);
    const bool blog = PvBlogListKind::IsBlogList(NodeType);
    if (account) {
        m_menu->addActions({ViewActions.at(0), ViewActions.at(1), ViewActions.at(2), ViewActions.at(3)});
        m_menu->addSeparator();
        m_menu->addAction(ViewActions.at(5));
    } else if (blog) {
        m_menu->addActions({ViewActions.at(4), ViewActions.at(5)});
        m_menu->addSeparator();
        m_menu->addAction(ViewActions.at(3));
    } else if (NodeType == PvBlogListKind::TaskList && Frame()) {
        const TPvJBlogListActions* jobs = Frame()->BlogListActions;
        m_menu->addActions({jobs->acCancelAllTask, jobs->acCancelRunningTask, jobs->acCancelSelectedTask, jobs->acResumeSelectedTask});
    } else {
        return nullptr;
    }
    return m_menu;
}

void TPvQjBlogListViewController::contextMenuRequested(const QPoint& point)
{
    // The position just tells whether a node was hit; empty space gives no menu. The node itself
    // is taken from the focus, which the right button press has already moved there.
    const QModelIndex index = BlogListTree->indexAt(point);
    if (!index.isValid())
        return;
    TPvLkBlogListViewItemInfoRec item;
    GetFocusedItem(item);
    contextMenuAt(item.BlogListType, point);
}

void TPvQjBlogListViewController::contextMenuAt(int NodeType, const QPoint& point)
{
    // An assigned OnContextMenu replaces the built-in menu entirely and receives the position
    // relative to the tree, not to the screen.
    if (OnContextMenu) {
        OnContextMenu(NodeType, point.x(), point.y());
        return;
    }
    if (QMenu* menu = ContextMenuFor(NodeType))
        menu->popup(BlogListTree->viewport()->mapToGlobal(point));
}

TPvQjBlogListViewController::~TPvQjBlogListViewController()
{
    if (Loaded) {
        // The focused id must be read while the tree or pane still exists.
        TPvLkBlogListViewItemInfoRec item;
        GetFocusedItem(item);
        avcLocal::writeViews([&](pv::IniFile& ini) { ini.WriteInteger(QStringLiteral("BlogListView"), QStringLiteral("LastFocusedBlogList"), item.Id); });
    }
    if (m_pane) {
        // These callbacks hold this object, so they are cleared before the widget is deleted; a
        // focus change during its destruction would otherwise call into a half-destroyed
        // controller.
        m_pane->OnFocusedChanged = nullptr;
        m_pane->OnContextMenu = nullptr;
        m_pane->OnDeleteKey = nullptr;
        delete m_pane->PaneWidget(); // the pane goes with its widget
        return;
    }
    // The tree, and the model it owns, go before the controller whose cursor the model reads. The
    // controller is handed back to the data module that created it, and left alone when that
    // module no longer exists.
    BlogListTree->setModel(nullptr);
    delete BlogListTree;
    if (m_controller && dmMyArticle)
        dmMyArticle->FreeBlogListDataController(m_controller);
}

void TPvQjBlogListViewController::GetFocusedItem(TPvLkBlogListViewItemInfoRec& Item) const
{
    // The record is emptied first, so without a focused node the result has Id 0 and type 0, which
    // nodeSelected treats as a case of its own.
    Item = {};
    if (m_pane) {
        m_pane->GetFocusedItem(Item);
        return;
    }
    if (!m_model)
        return;
    const QModelIndex index = BlogListTree->currentIndex();
    if (!index.isValid())
        return;
    const pv::DataTable& t = m_controller->ViewCursor().table();
    // The values are read from the table by row id, not through the view cursor, so asking for the
    // focused item never moves the cursor.
    const pv::RowId row = m_model->rowId(index);
    const auto value = [&](const char* field) { return t.value(row, t.fieldIndex(QString::fromLatin1(field))); };
    Item.Id = int(value("Id").toInt());
    Item.Pid = int(value("Pid").toInt());
    Item.Name = value("Name").toString();
    Item.BlogListType = std::uint8_t(value("BlogListType").toInt());
    // Extra is optional in the table; when the column is absent the field keeps its default.
    if (t.fieldIndex(QStringLiteral("Extra")) >= 0)
        Item.Extra = int(value("Extra").toInt());
}

void TPvQjBlogListViewController::ResetProfile()
{
    if (m_pane)
        m_pane->ResetProfile();
}

void TPvQjBlogListViewController::SelectBlogList(int Id)
{
    if (m_pane) {
        // With the handler on, the move would load the list and Refresh would load it a second
        // time. Refresh is still needed, since focusing the node that is already current sends no
        // signal. If the id is not found, the node focused before is shown again.
        m_focusHandlerOn = false;
        m_pane->LocateBlogList(Id);
        m_focusHandlerOn = true;
        if (Active)
            Refresh();
        return;
    }
    if (!m_model)
        return;
    m_focusHandlerOn = false;
    if (m_controller->LocateId(Id)) {
        const QModelIndex index = m_model->indexOf(m_controller->ViewCursor().currentRow());
        if (index.isValid())
            BlogListTree->setCurrentIndex(index);
    }
    m_focusHandlerOn = true;
    if (Active)
        Refresh();
}

void TPvQjBlogListViewController::nodeSelected(const TPvLkBlogListViewItemInfoRec& item)
{
    DoBeginUpdate();
    // The destructor of this local object closes the update begun above even when showNode throws,
    // so begin and end stay paired.
    struct End {
        TPvQjBlogListViewController* v;
        ~End() { v->DoEndUpdate(); }
    } end{this};
    const int type = item.BlogListType;
    switch (type) {
    case 0: showNode(3, 0, 0, 0, QString()); break;
    // A pages node passes its parent's id, not its own, and keeps 16 as the sub-kind.
    case 16: showNode(3, item.Pid, 16, 0, QString()); break;
    case 17:
    case 18:
    case 19:
    case 20: {
        // Translates the four comment nodes into the status for MarkCommentsRead: 17 gives 0, 18
        // gives 2, 19 gives 1 and 20 gives 3. Extra, not Id, says whose comments they are.
        // Focusing or refreshing such a node therefore also makes this call, before the list is
        // loaded.
        static const int statusOf[] = {0, 2, 1, 3};
        if (dmMyArticle)
            dmMyArticle->MarkCommentsRead(item.Extra, statusOf[type - 17]);
        showNode(3, item.Extra, type, 0, QString());
        break;
    }
    // These three nodes reuse the tag view's node kind. The sub-kinds 2, 5 and 6 are the ones that
    // view tests as any entry, never shared and shared.
    case 22: showNode(7, 0, 2, 0, QString()); break;
    case 23: showNode(7, 0, 5, 0, QString()); break;
    case 24: showNode(7, 0, 6, 0, QString()); break;
    default: showNode(3, item.Id, type, 0, QString()); break;
    }
    updateAccountActions(type);
}

void TPvQjBlogListViewController::updateAccountActions(int type)
{
    const bool account = PvBlogListKind::IsAccount(type);
    const bool blog = PvBlogListKind::IsBlogList(type);
    // New Account, Account Settings and Update Account all run the wizard, so they are off while
    // no runner is registered. Delete, view and copy work without it.
    const bool wizard = bool(PvJBlogAccountWizardRunner());
    ViewActions.at(0)->setEnabled(wizard);
    ViewActions.at(1)->setEnabled(wizard && account);
    ViewActions.at(2)->setEnabled(account);
    ViewActions.at(3)->setEnabled(wizard && (account || blog));
    ViewActions.at(4)->setEnabled(blog);
    ViewActions.at(5)->setEnabled(account || blog);
}

TPvJBlogAccountWizardRunner& PvJBlogAccountWizardRunner()
{
    // Empty until a module that provides the account wizard sets it; updateAccountActions and
    // runAccountAction test it before use.
    static TPvJBlogAccountWizardRunner runner;
    return runner;
}

void TPvQjBlogListViewController::runAction(int tag)
{
    // The command acts on the node focused at the moment it is triggered. Tags 0 to 3 are account
    // commands and go to runAccountAction; 4 opens the blog's page and 5 copies the address. The
    // kind is tested again here, independent of whether the action is enabled.
    TPvLkBlogListViewItemInfoRec item;
    GetFocusedItem(item);
    if (!dmMyArticle)
        return;
    const bool account = PvBlogListKind::IsAccount(item.BlogListType);
    const bool blog = PvBlogListKind::IsBlogList(item.BlogListType);
    if (tag <= 3) {
        runAccountAction(tag, item);
        return;
    }
    if (tag == 4 && blog) {
        const QString link = dmMyArticle->GetPermalink(item.Id);
        // A blog without a permalink is passed over silently; a message appears just when an
        // existing address cannot be opened.
        if (!link.isEmpty() && !pv::openOutsideLink(link))
            ShowErrorMessage(QStringLiteral("The address \"%1\" cannot be opened.").arg(link));
    } else if (tag == 5 && (account || blog)) {
        QApplication::clipboard()->setText(dmMyArticle->GetPermalink(item.Id));
    }
}

void TPvQjBlogListViewController::runAccountAction(int tag, const TPvLkBlogListViewItemInfoRec& item)
{
    const bool account = PvBlogListKind::IsAccount(item.BlogListType);
    const bool blog = PvBlogListKind::IsBlogList(item.BlogListType);
    // The community groups and their journals belong to the community account.
    const bool community = (account && item.BlogListType != PvBlogListKind::Account)
        || (item.BlogListType >= PvBlogListKind::PublicJournal && item.BlogListType <= PvBlogListKind::SharedJournal);
    // Finds the account the command applies to. A community group or journal gives 1, an ordinary
    // account its own id, and a blog its parent: a blog with Id 7 and Pid 3 gives 3. Other nodes
    // give 0.
    const int owner = community ? 1 : account ? item.Id : blog ? item.Pid : 0;
    if (tag == 2) {
        if (!account || !m_controller)
            return;
        // The controller refuses the community account and asks before it removes anything.
        if (m_controller->LocateId(owner) ? m_controller->DeleteFocusedAccount() : m_controller->DeleteAccount(owner))
            if (dmBloggingDB)
                dmBloggingDB->ReloadAfterAccountRemoval(owner);
        return;
    }
    const TPvJBlogAccountWizardRunner& run = PvJBlogAccountWizardRunner();
    if (!run)
        return;
    // New Account keeps mode 0 and account 0. Settings uses mode 2 and needs an account node,
    // while Update Account uses mode 3 and also accepts a blog, for which the owning account is
    // passed.
    int mode = 0;
    int accountId = 0;
    if (tag == 1) {
        if (!account)
            return;
        mode = 2;
        accountId = owner;
    } else if (tag == 3) {
        mode = 3;
        accountId = owner;
    }
    bool saved = false;
    run(BlogListTree->window(), mode, accountId, QString(), saved);
}

void TPvQjBlogListViewController::Refresh()
{
    TPvLkBlogListViewItemInfoRec item;
    GetFocusedItem(item);
    nodeSelected(item);
}

void TPvQjBlogListViewController::ReloadData()
{
    if (!dmMyArticle)
        return;
    // Rebuilding the rows can move the focus, so the handler is off until the tree is complete.
    // The article list is not reloaded here.
    m_focusHandlerOn = false;
    dmMyArticle->LoadBlogLists();
    if (m_pane)
        m_pane->RefreshTree();
    m_focusHandlerOn = true;
    ExpandAll();
}

void TPvQjBlogListViewController::InitView()
{
    // -10 stands in when no focus was stored. If the wanted node is not in the tree, the node with
    // id -1 is tried instead.
    int focused = -10;
    avcLocal::readViews([&](const pv::IniFile& ini) { focused = ini.ReadInteger(QStringLiteral("BlogListView"), QStringLiteral("LastFocusedBlogList"), -10); });
    if (m_pane) {
        m_focusHandlerOn = false;
        m_pane->Activate();
        if (!m_pane->LocateBlogList(focused))
            m_pane->LocateBlogList(-1);
        m_focusHandlerOn = true;
        Loaded = true;
        return;
    }
    BlogListTree->expandAll();
    m_focusHandlerOn = false;
    if (m_controller && !m_controller->LocateId(focused))
        m_controller->LocateId(-1);
    if (m_model) {
        // LocateId moves the data cursor and not the tree's highlight, so the tree's current index
        // is set from the cursor's row.
        const QModelIndex index = m_model->indexOf(m_controller->ViewCursor().currentRow());
        if (index.isValid())
            BlogListTree->setCurrentIndex(index);
    }
    m_focusHandlerOn = true;
    Loaded = true;
}

void TPvQjBlogListViewController::ExpandAll()
{
    if (m_pane)
        m_pane->FullExpand();
    else
        BlogListTree->expandAll();
}

void TPvQjBlogListViewController::CollapseAll()
{
    if (m_pane)
        m_pane->FullCollapse();
    else
        BlogListTree->collapseAll();
}

bool TPvQjBlogListViewController::ArticleChanged(const TPvQjDBArticleRowRec&)
{
    // The changed entry is not examined. For a focused blog (15) or pages node (16) the whole list
    // is loaded again; other nodes keep their list. The result is false in either case, since no
    // single row was updated in place.
    TPvLkBlogListViewItemInfoRec item;
    GetFocusedItem(item);
    if (item.BlogListType == 15 || item.BlogListType == 16)
        nodeSelected(item);
    return false;
}
