// The tag tree frame, the calendars, the calendar options page, the filter panel and the rename
// dialog, offscreen; message boxes are answered by the test.
#include "ArticleFixture.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "article_library/framArticleTagView.h"
#include "article_library/framCalendar.h"
#include "article_library/framCalendarSettings.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/frmPvJDlgRename.h"
#include "core/controls/PvJvOfficeColorButton.h"
#include "core/db/dmOptions.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Runs the frames and the rename dialog against live data modules. The fixture adds tag and option
// modules to the article database, publishes them through the globals dmArticleTag and dmOptions,
// and replaces message boxes with a recorder that returns an answer at once. Modal dialogs are
// driven by a zero timer queued before they block. Tests create the fixture before the frame or
// dialog that relies on it, so the widgets are destroyed while the modules and globals are still
// valid.
struct FrameFixture : ArticleFixture {
    std::unique_ptr<TdmArticleTag> tags = std::make_unique<TdmArticleTag>();
    std::unique_ptr<TdmOptions> options;
    // Read at the moment a question is asked, so a test can change it between two steps.
    int answer = kMrYes; // the answer to questions
    FrameFixture()
    {
        dmArticleTag = tags.get();
        // The database belongs to the ArticleFixture base, which is constructed first, so it can
        // be used here.
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        dmOptions = options.get();
        pv::setMessageService([this](TPvJMessageRequest& r) {
            // Stored as "icon number|text"; the tests compare with endsWith so that they do not
            // depend on the icon.
            messages << QStringLiteral("%1|%2").arg(int(r.Icon)).arg(r.Text);
            return r.Icon == TPvJMessageIcon::Question ? answer : kMrOk;
        });
    }
    ~FrameFixture()
    {
        // The destructor body runs before the unique_ptr members release their modules, so the
        // globals never point at a destroyed one.
        dmOptions = nullptr;
        dmArticleTag = nullptr;
    }
};

// Runs the modal dialog: the steps act on it once it shows, one after the other.
int runRename(TfrmPvJDlgRename& dlg, int kind, std::int64_t parent, const QString& initial, std::function<void()> steps)
{
    // The dialog is the timer's context object, so the steps are dropped if it is destroyed before
    // they run.
    QTimer::singleShot(0, &dlg, steps);
    return dlg.Execute(QStringLiteral("Rename"), QStringLiteral("Name:"), parent, kind, QStringLiteral("name"), initial);
}

QModelIndex indexOfName(const TframArticleTagView& frame, const QString& name)
{
    const auto* model = frame.Tree()->model();
    // Searches at every depth and without regard to case, because MatchFixedString is used without
    // MatchCaseSensitive. It stops at the first hit.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchFixedString);
    // On an empty list value(0) gives an invalid index rather than failing, so callers can test
    // isValid().
    return found.value(0);
}

} // namespace

// The steps build on each other: the tag added through the dialog becomes the drop target and is
// deleted at the end.
TEST(ArticleFrames, TagViewAddsDeletesAndTakesDrops)
{
    FrameFixture f;
    f.insert({11, QStringLiteral("Entry"), QDate(2020, 1, 1)});
    TframArticleTagView frame(nullptr, false);
    frame.ShowTagsOnly();
    frame.SetShowSelectionColumn(true);
    frame.SetShowNoTagPanel(true);
    frame.resize(300, 400);
    frame.BindTagTree();
    // isVisible() is true only while the whole parent chain is shown, so the frame has to be shown
    // before the panel checks.
    frame.show();
    EXPECT_TRUE(frame.NoTagPanel()->isVisible());

    // Adding through the rename dialog; a new tag starts selected with the selection column on.
    QList<bool> selections;
    frame.OnSelectionChanged = [&](bool on) { selections << on; };
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TfrmPvJDlgRename*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->edtName->setText(QStringLiteral("Holiday"));
        dlg->acOk->trigger();
    });
    EXPECT_GT(frame.PromptAddTag(), 0);
    EXPECT_FALSE(frame.NoTagPanel()->isVisible());
    EXPECT_EQ(selections, QList<bool>{true});
    EXPECT_EQ(frame.GetFocusedName(), QStringLiteral("Holiday"));
    TPvLkTagInfoArray selected;
    frame.GetSelectedTags(selected);
    EXPECT_EQ(selected.size(), 1);

    // Drops: on a tag they fire per entry; on the tag the entries came from nothing fires.
    QList<std::pair<std::int64_t, QString>> dropped;
    frame.OnArticlesDropped = [&](std::int64_t id, const QString& tag, std::uint8_t) { dropped.append({id, tag}); };
    const QPoint at = frame.Tree()->visualRect(indexOfName(frame, QStringLiteral("Holiday"))).center();
    TPvQjArticleTagDragRecordControlObject fromOther(nullptr), fromSame(nullptr);
    fromOther.Keys = {11, 12};
    fromOther.NodeName = QStringLiteral("work");
    fromSame.Keys = {11};
    // Differs from the tag "Holiday" only in case, so the refusal below requires a comparison that
    // ignores case.
    fromSame.NodeName = QStringLiteral("HOLIDAY");
    EXPECT_TRUE(frame.CanDropAt(&fromOther, at));
    EXPECT_TRUE(frame.DropAt(&fromOther, at));
    EXPECT_FALSE(frame.DropAt(&fromSame, at));
    EXPECT_FALSE(frame.CanDropAt(&fromOther, QPoint(5, 390))); // no node there
    // Two records for the two keys 11 and 12. Neither the CanDropAt calls nor the refused drop
    // from the same tag may add one.
    EXPECT_EQ(dropped, (QList<std::pair<std::int64_t, QString>>{{11, QStringLiteral("Holiday")}, {12, QStringLiteral("Holiday")}}));

    // A real drop on the tree: the entries' drag object arrives through its carrier (a move without Ctrl);
    // another program's data is refused.
    std::vector<std::uint8_t> flags;
    frame.OnArticlesDropped = [&](std::int64_t, const QString&, std::uint8_t flag) { flags.push_back(flag); };
    auto entries = std::make_unique<TPvQjArticleTagDragRecordControlObject>(nullptr);
    entries->Keys = {12};
    entries->NodeName = QStringLiteral("work");
    // The carrier takes ownership of the drag object; entries is null from here on.
    TPvQjDragRecordMimeData carrier(std::move(entries));
    QMimeData foreign;
    foreign.setText(QStringLiteral("12"));
    // Item views receive their drag and drop events on the viewport, so the events are sent there
    // and not to the tree.
    QWidget* viewport = frame.Tree()->viewport();
    const auto drop = [&](const QMimeData* data, Qt::KeyboardModifiers keys) {
        // Qt delivers a drop only to the widget that took the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &event);
        return enter.isAccepted() && event.isAccepted();
    };
    EXPECT_FALSE(drop(&foreign, Qt::NoModifier));
    EXPECT_TRUE(drop(&carrier, Qt::NoModifier));
    // One flag for the single key in the carrier, which also shows that the foreign drop did not
    // reach the handler.
    EXPECT_EQ(flags, std::vector<std::uint8_t>{0});

    // Deleting asks first; No keeps the tag, Yes removes it.
    f.answer = kMrNo;
    frame.DeleteFocusedTagAsked();
    // FindTagId gives 0 for a name it does not find, so a nonzero id means the tag survived.
    EXPECT_NE(f.tags->FindTagId(QStringLiteral("Holiday")), 0);
    f.answer = kMrYes;
    frame.DeleteFocusedTagAsked();
    EXPECT_EQ(f.tags->FindTagId(QStringLiteral("Holiday")), 0);
    EXPECT_TRUE(f.messages.last().endsWith(QStringLiteral("Are you sure you want to remove \"Holiday\" ?")));
    // The deleted tag was the one added above, so the panel for an empty tag list comes back.
    EXPECT_TRUE(frame.NoTagPanel()->isVisible());
}

TEST(ArticleFrames, TagViewOfFixedNodesShowsTheTagsToo)
{
    FrameFixture f;
    f.tags->LoadTagTree();
    int id = 0;
    // AddTag writes the new tag's id into id, which FocusTagId needs below. The 15 passed here is
    // what GetFocusedType must report for the focused node.
    f.tags->AddTag(QStringLiteral("Travel"), 15, id, false);
    TframArticleTagView frame(nullptr, false);
    frame.ShowFixedNodesOnly();
    frame.BindTagTree();
    for (const QString& name : {QStringLiteral("All Entries"), QStringLiteral("Private"), QStringLiteral("My Tags"), QStringLiteral("Travel")})
        EXPECT_TRUE(indexOfName(frame, name).isValid()) << name.toStdString();
    frame.FocusTagId(id);
    EXPECT_EQ(frame.GetFocusedName(), QStringLiteral("Travel"));
    EXPECT_EQ(frame.GetFocusedType(), 15);
}

TEST(ArticleFrames, RenameDialogRefusesBlanksAndDuplicates)
{
    FrameFixture f;
    f.tags->LoadTagTree();
    int id = 0;
    f.tags->AddTag(QStringLiteral("Known"), 15, id, false);
    struct Case {
        int kind;
        std::int64_t parent;
        const char* typed;
        int result;
        const char* message; // refusal before the final text
    };
    // A name is checked within its kind and parent: "News" is refused under -1 yet accepted under
    // 0. "KNOWN" collides with the stored "Known", so the tag check ignores case.
    const QList<Case> cases = {
        {1, -1, "News", 1, "The collection name already exist. Please use another name."},  // taken under -1
        {1, 0, "News", 1, nullptr},                                                          // free at the top level
        {3, 0, "KNOWN", 1, "The tag name already exist. Please use another name."},
        {4, 0, "anything", 1, nullptr},
    };
    for (const Case& c : cases) {
        // The checks index messages from 0, so messages left by the preceding case must go first.
        f.messages.clear();
        TfrmPvJDlgRename dlg;
        const int result = runRename(dlg, c.kind, c.parent, QStringLiteral("   "), [&] {
            dlg.acOk->trigger(); // blanks only
            dlg.edtName->setText(QString::fromLatin1(c.typed));
            dlg.acOk->trigger();
            // Still visible means that the typed name was refused, and a free name is needed to
            // end the modal loop. For "News" under -1 this gives two messages and the result "
            // Fresh name"; for kind 4 the dialog is already closed and this branch is skipped.
            if (dlg.isVisible()) {
                dlg.edtName->setText(QStringLiteral("  Fresh name"));
                dlg.acOk->trigger();
            }
        });
        EXPECT_EQ(result, c.result) << c.typed;
        ASSERT_GE(f.messages.size(), 1);
        EXPECT_TRUE(f.messages[0].endsWith(QStringLiteral("Please enter your name."))) << f.messages[0].toStdString();
        if (c.message) {
            ASSERT_EQ(f.messages.size(), 2);
            EXPECT_TRUE(f.messages[1].endsWith(QString::fromLatin1(c.message)));
            EXPECT_EQ(dlg.NewName, QStringLiteral("  Fresh name")); // stored with its blanks
        } else {
            EXPECT_EQ(f.messages.size(), 1);
            EXPECT_EQ(dlg.NewName, QString::fromLatin1(c.typed));
        }
    }
    // A tag name longer than 50 characters fits whole.
    TfrmPvJDlgRename dlg;
    // 180 characters lie between 50 and the limit of 200 that the next test expects for kind 3.
    const QString longName(180, QLatin1Char('t'));
    EXPECT_EQ(runRename(dlg, 3, 0, longName, [&] { dlg.acOk->trigger(); }), 1);
    EXPECT_EQ(dlg.NewName, longName);
}

TEST(ArticleFrames, RenameDialogTakesNamesAsLongAsTheirColumns)
{
    // Kind, then the longest name its column stores: a longer one is cut by the edit, never saved cut.
    const struct {
        int kind;
        int length;
    } cases[] = {{1, 50}, {2, 254}, {3, 200}, {4, 50}, {5, 50}, {6, 50}, {7, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TfrmPvJDlgRename dlg;
        // Ten characters too many, so the cut is visible: for kind 2, 264 characters go in and 254
        // come out.
        const QString name(c.length + 10, QLatin1Char('n'));
        EXPECT_EQ(runRename(dlg, c.kind, 0, name, [&] { dlg.acOk->trigger(); }), 1);
        EXPECT_EQ(dlg.NewName.size(), c.length);
        // The limit follows from the kind handed to Execute, so it is checked after the dialog has
        // run.
        EXPECT_EQ(dlg.edtName->maxLength(), c.length);
    }
}

TEST(ArticleFrames, CalendarPaintsDaysAfterTheOptions)
{
    FrameFixture f;
    f.insert({21, QStringLiteral("E"), QDate(2021, 6, 10)});
    // The entry was inserted behind the data module's back, so the data is loaded before the
    // calendar is asked for bold days.
    f.article->LoadData();
    TPvJArticleCalendar calendar;
    calendar.setCurrentPage(2021, 6);
    calendar.setSelectedDate(QDate(2021, 6, 20));
    EXPECT_TRUE(calendar.IsBoldDay(QDate(2021, 6, 10)));
    EXPECT_FALSE(calendar.IsBoldDay(QDate(2021, 6, 11)));

    TPvJCalendarPaintOptions o;
    // The options are captured by reference and returned on request, so later changes to o count
    // from the next paint without setting the source again.
    calendar.OptionsSource = [&] { return o; };
    const auto paint = [&](const QDate& day) {
        QImage image(40, 30, QImage::Format_RGB32);
        // Black differs from every colour expected below, so a day that paints no background
        // cannot pass.
        image.fill(Qt::black);
        QPainter p(&image);
        calendar.PaintDay(&p, image.rect(), day);
        // The painter must let go of the image before its pixels are read.
        p.end();
        // A pixel near the corner samples the background, away from the day number.
        return image.pixelColor(1, 1);
    };
    // Stored colours have blue in the high byte.
    EXPECT_EQ(paint(QDate(2021, 6, 10)), QColor(241, 233, 252));  // days with entries: DATEBACKCOLOR
    EXPECT_EQ(paint(QDate(2021, 6, 20)), QColor(128, 97, 209));   // selected: DAYSELECTEDBACKCOLOR
    EXPECT_EQ(paint(QDate(2021, 6, 11)), QColor(Qt::white));       // picture background: white
    o.HideCalImage = 1;
    o.CalBackColor = 0x00FF00;
    o.HighlightDate = 0;
    // This is the same day that had the entry colour above. With highlighting off it falls back to
    // CalBackColor, here 0x00FF00, pure green.
    EXPECT_EQ(paint(QDate(2021, 6, 10)), QColor(0, 255, 0));      // no highlighting: the background
    // The header follows "CALHEADCOLOR" only with colours instead of the picture.
    o.CalHeadColor = 0x0000FF;
    // With blue in the high byte, 0x0000FF is pure red.
    EXPECT_EQ(calendar.HeaderColor(), QColor(255, 0, 0));
    o.HideCalImage = 0;
    EXPECT_EQ(calendar.HeaderColor(), QColor(203, 218, 238));

    // The whole widget renders.
    calendar.resize(300, 250);
    // grab() goes through the widget's real painting, while the checks above call PaintDay
    // directly.
    const QImage shot = calendar.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST(ArticleFrames, CalendarFrameMonthsAndYearBox)
{
    FrameFixture f;
    f.insert({31, QStringLiteral("E"), QDate(2019, 3, 10)});
    TframCalendar frame;
    frame.ReloadMonths();
    frame.SetYear(2019);
    frame.SetCalendarMode(1);
    QList<std::pair<int, int>> chosen;
    frame.OnMonthSelected = [&](int month, int year) { chosen.append({month, year}); };
    frame.show();
    EXPECT_EQ(frame.MonthTree->model()->index(0, 0).data().toString(), QStringLiteral("Jotara"));
    // Rows count from 0 below the year node, so row 2 is March; the "(1)" in its text is the one
    // entry inserted for that month.
    const QModelIndex march = frame.MonthTree->model()->index(2, 0, frame.MonthTree->model()->index(0, 0));
    EXPECT_EQ(march.data().toString(), QStringLiteral("March (1)"));
    frame.MonthTree->setCurrentIndex(march);
    EXPECT_EQ(chosen.value(0), std::make_pair(3, 2019));
    EXPECT_EQ(frame.MonthCalendar->monthShown(), 3);
    frame.MonthTree->setCurrentIndex(frame.MonthTree->model()->index(0, 0));
    // The year node reports month -1 with its year, so a handler must not take the month as always
    // being 1 to 12.
    EXPECT_EQ(chosen.value(1), std::make_pair(-1, 2019));
    EXPECT_TRUE(frame.MonthCalendarPanel->isHidden());
    // Years outside 1800..9999 become the current year.
    frame.YearEdit->setValue(1799);
    // Merely clamping 1799 to the lower bound would give 1800 here, not the current year.
    EXPECT_EQ(frame.GetYear(), QDate::currentDate().year());
}

TEST(ArticleFrames, CalendarOptionsPageKeepsAllTenOptions)
{
    FrameFixture f;
    TframCalendarSettings page;
    page.LoadOptions();
    // The defaults: picture on, highlighting on, both styles of days with entries.
    EXPECT_FALSE(page.cxchkHideCalImage->isChecked());
    EXPECT_TRUE(page.cxchkDateUnderline->isChecked() && page.cxchkDateItalic->isChecked());
    // Background colours have no use while the picture is shown, so their buttons start disabled;
    // the text colour depends on highlighting alone.
    EXPECT_FALSE(page.btnCalBackColor->isEnabled());
    EXPECT_FALSE(page.btnDateBackColor->isEnabled());
    EXPECT_TRUE(page.btnDateColor->isEnabled());
    page.cxchkHideCalImage->setChecked(true);
    EXPECT_TRUE(page.btnCalHeadColor->isEnabled());
    EXPECT_TRUE(page.btnDateBackColor->isEnabled());
    page.cxchkHighlightDate->setChecked(false);
    EXPECT_FALSE(page.btnDateColor->isEnabled());
    EXPECT_FALSE(page.cxchkDateItalic->isEnabled());
    // The background of days with entries needs both conditions: the picture is still hidden here,
    // but switching highlighting off disables the button again.
    EXPECT_FALSE(page.btnDateBackColor->isEnabled());

    page.btnCalHeadColor->SetSelectedColor(pv::RGBColor(1, 2, 3));
    page.cxchkDateUnderline->setChecked(false);
    QList<int> notices;
    // The handler is static and captures a local list, so it is reset below before the list goes
    // out of scope.
    TframCalendarSettings::OnCalendarOptionsChanged = [&](int highlight) { notices << highlight; };
    page.SaveOptions();
    // Runs pending events while the handler is still set, so that a notice delivered through the
    // event queue is counted too.
    QApplication::processEvents();
    TframCalendarSettings::OnCalendarOptionsChanged = nullptr;
    // One notice for the whole save; its 0 is the highlighting that was switched off above.
    EXPECT_EQ(notices, QList<int>{0});
    int value = 0;
    f.options->GetIntOption(QStringLiteral("CALHEADCOLOR"), value, 0);
    // Red in the low byte: 1 + 512 + 196608 = 197121. The values expected from here on are
    // nonzero, so the default of 0 cannot pass for a saved option.
    EXPECT_EQ(value, 1 | (2 << 8) | (3 << 16));
    f.options->GetIntOption(QStringLiteral("DATESTYLE"), value, 0);
    // Underline was cleared and italic is still checked, although its box is disabled; its share
    // of the style is 2.
    EXPECT_EQ(value, 2);
    f.options->GetIntOption(QStringLiteral("HIDECALIMG"), value, 0);
    EXPECT_EQ(value, 1);
}

TEST(ArticleFrames, DateFilterAnswersWhatTheListStatementsSelect)
{
    struct Case {
        int index;
        QDate date;
        QDate today;
        bool in;
    };
    // The current day is an argument, so the table holds whatever day the test runs.
    const QDate jan(2024, 1, 15);
    // Index 1 takes just the day before: 14 January is in, 13 and 15 January are out. Index 2
    // takes seven days ending today, 9 to 15 January, so 8 and 16 January are out. Index 4 must
    // compare the year as well as the month, or January 2023 might slip in.
    const QList<Case> cases = {
        {1, jan.addDays(-1), jan, true},  {1, jan, jan, false},           {1, jan.addDays(-2), jan, false},
        {2, jan, jan, true},              {2, jan.addDays(-6), jan, true}, {2, jan.addDays(-7), jan, false},
        {2, jan.addDays(1), jan, false},  {3, QDate(2024, 1, 31), jan, true}, // later this month: listed
        {4, QDate(2023, 12, 31), jan, true}, // December counts as last month in January
        {4, QDate(2023, 1, 20), jan, false}, {5, QDate(2024, 12, 1), jan, true}, {6, QDate(2023, 2, 1), jan, true},
        {7, QDate(2030, 1, 1), jan, true},  {8, jan, jan, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TframDataFilterPanel::IsDateInFilter(c.index, c.date, c.today), c.in) << c.index << " " << c.date.toString().toStdString();

    TframDataFilterPanel panel;
    // A hint made up of blanks counts as no hint.
    panel.SetHintText(QStringLiteral("   "));
    EXPECT_FALSE(panel.HintVisible());
    // A new panel starts on index 7, which in the table above accepts even a date in 2030.
    EXPECT_EQ(panel.GetFilterIndex(), 7);
}
