// The calendar view under the offscreen platform: the periods of its five views, where items land in
// each, overlapping items, the time scale, selection by mouse and keys, what right clicks hit,
// hidden calendars and printing a day's working hours.
#include "platform/widgets/CalendarView.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

const QDate kDay(2024, 3, 13); // a Wednesday

// The colour matters: several tests find an item by looking for its exact colour in the drawn
// pixels.
pv::CalendarItem item(qint64 key, const QDateTime& start, const QDateTime& finish, const QColor& color = Qt::red, qint64 resource = 1)
{
    pv::CalendarItem it;
    it.Key = key;
    it.Start = start;
    it.Finish = finish;
    it.Color = color;
    it.ResourceId = resource;
    return it;
}

QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

} // namespace

// Positions in these tests are pixels of an 800 by 600 view, unless a test resizes it. A change of
// this size moves the points and heights that are written as plain numbers.
class CalendarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale is set before the date, because the first day of the week decides which days
        // the week, month and timeline views cover.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); // weeks start on Monday
        view.resize(800, 600);
        view.SetDate(kDay);
    }
    // The default locale belongs to the whole process. It is set to the C locale, not to what was
    // there before the test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    // Draws the whole view anew on each call, and works on a view that was never shown. The point
    // is in view coordinates, which match the image when one pixel is one device pixel.
    QColor pixel(const QPoint& p) { return view.grab().toImage().pixelColor(p); }

    pv::CalendarView view;
};

TEST_F(CalendarViewTest, EachViewShowsItsPeriodAndPagesMoveIt)
{
    struct Case {
        pv::CalendarViewKind kind;
        QDate first, last, nextFirst;
    };
    // The month covers whole weeks: 1 March 2024 is a Friday, so it begins on Monday 26 February
    // and ends on Sunday 31 March. 1 April is a Monday and so begins the next page itself.
    const Case cases[] = {
        {pv::CalendarViewKind::Day, kDay, kDay, kDay.addDays(1)},
        {pv::CalendarViewKind::Week, QDate(2024, 3, 11), QDate(2024, 3, 17), QDate(2024, 3, 18)},
        {pv::CalendarViewKind::Month, QDate(2024, 2, 26), QDate(2024, 3, 31), QDate(2024, 4, 1)},
        {pv::CalendarViewKind::Timeline, QDate(2024, 3, 11), QDate(2024, 3, 17), QDate(2024, 3, 18)},
        {pv::CalendarViewKind::Year, QDate(2024, 1, 1), QDate(2024, 12, 31), QDate(2025, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Back to a known state before the spies exist, so that these two calls are not counted.
        view.SetViewKind(pv::CalendarViewKind::Day);
        view.SetDate(kDay);
        QSignalSpy period(&view, &pv::CalendarView::PeriodChanged);
        QSignalSpy kind(&view, &pv::CalendarView::ViewKindChanged);
        view.SetViewKind(c.kind);
        EXPECT_EQ(view.FirstVisibleDate(), c.first);
        EXPECT_EQ(view.LastVisibleDate(), c.last);
        // Setting the kind the view already has sends no signal, which is why the day case expects
        // none.
        ASSERT_EQ(kind.count(), c.kind == pv::CalendarViewKind::Day ? 0 : 1);
        if (c.kind != pv::CalendarViewKind::Day) {
            EXPECT_EQ(kind.first().at(0).value<pv::CalendarViewKind>(), c.kind);
            ASSERT_EQ(period.count(), 1);
            EXPECT_EQ(period.first().at(0).toDate(), c.first);
            EXPECT_EQ(period.first().at(1).toDate(), c.last);
        }
        period.clear();
        QTest::keyClick(&view, Qt::Key_PageDown);
        EXPECT_EQ(view.FirstVisibleDate(), c.nextFirst);
        // One key press reports one new period, even though both ends of it change.
        EXPECT_EQ(period.count(), 1);
        QTest::keyClick(&view, Qt::Key_PageUp);
        EXPECT_EQ(view.FirstVisibleDate(), c.first);
    }
    // The same period again reports nothing.
    QSignalSpy period(&view, &pv::CalendarView::PeriodChanged);
    // The loop ended with the year view, and both dates lie in the year it already shows.
    view.SetDate(QDate(2024, 5, 5));
    view.SetDate(QDate(2024, 6, 6));
    EXPECT_EQ(period.count(), 0); // the year view still shows 2024
}

TEST_F(CalendarViewTest, ItemsAppearInEveryViewOnTheirDay)
{
    // The second item runs from midnight to midnight and fills the whole following day.
    view.SetItems({item(1, at(kDay, 9), at(kDay, 10)), item(2, at(kDay.addDays(1), 0), at(kDay.addDays(2), 0), Qt::green)});
    for (auto kind : {pv::CalendarViewKind::Day, pv::CalendarViewKind::Week, pv::CalendarViewKind::Month, pv::CalendarViewKind::Timeline}) {
        SCOPED_TRACE(int(kind));
        view.SetViewKind(kind);
        const QRect r = view.ItemRect(1, -1);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_TRUE(view.rect().contains(r));
        const QRect day = view.DayRect(kDay);
        EXPECT_GE(r.left(), day.left());
        // The extra pixel allows an item to end on the line between two days.
        EXPECT_LE(r.right(), day.right() + 1);
        EXPECT_EQ(pixel(r.center()), QColor(Qt::red));
        EXPECT_EQ(view.HitAt(r.center()), pv::CalendarHit::Item);
        // The day view shows just kDay, so the item of the next day has no place in it.
        if (kind != pv::CalendarViewKind::Day) {
            const QRect all = view.ItemRect(2, -1);
            ASSERT_FALSE(all.isEmpty());
            EXPECT_EQ(pixel(all.center()), QColor(Qt::green));
            EXPECT_GE(all.left(), view.DayRect(kDay.addDays(1)).left());
        }
    }
    // The day view opens at 8:00: the half hour above the item is 8:30.
    view.SetViewKind(pv::CalendarViewKind::Day);
    EXPECT_EQ(view.TopMinute(), 8 * 60);
    const QRect r = view.ItemRect(1, -1);
    QDateTime time;
    // Five pixels above the 9:00 line lie in the row before it. The time reported is the start of
    // that row, 8:30, not the exact height of the point.
    EXPECT_EQ(view.HitAt(QPoint(r.center().x(), r.top() - 5), &time), pv::CalendarHit::Time);
    EXPECT_EQ(time, at(kDay, 8, 30));
    EXPECT_EQ(r.height(), 40); // an hour is two rows of 20 pixels at 30 minutes

    // The year view marks the days holding items.
    view.SetViewKind(pv::CalendarViewKind::Year);
    const QRect marked = view.ItemRect(1, -1);
    // In the year view an item has no bar of its own; its rectangle is the cell of its day.
    EXPECT_EQ(marked, view.DayRect(kDay));
    const QRect plain = view.DayRect(kDay.addDays(7));
    // Both colours are read just inside the corner of the cell. The day for comparison is one week
    // later, on the same weekday and without items.
    EXPECT_EQ(pixel(marked.topLeft() + QPoint(1, 1)), QColor(255, 226, 160));
    EXPECT_EQ(pixel(plain.topLeft() + QPoint(1, 1)), QColor(Qt::white));
}

TEST_F(CalendarViewTest, OverlappingItemsShareTheColumnAndTheScaleSetsTheHeight)
{
    view.SetItems({item(1, at(kDay, 9), at(kDay, 10)), item(2, at(kDay, 9, 30), at(kDay, 10, 30), Qt::blue),
                   item(3, at(kDay, 11), at(kDay, 12), Qt::green)});
    const QRect a = view.ItemRect(1, -1);
    const QRect b = view.ItemRect(2, -1);
    const QRect c = view.ItemRect(3, -1);
    // The right edge of a QRect is its last pixel inside, so this also accepts two items that
    // touch without sharing a pixel.
    EXPECT_LT(a.right(), b.left());
    // At most half of the column, with one pixel left for rounding.
    EXPECT_LT(a.width(), view.DayRect(kDay).width() / 2 + 1);
    EXPECT_GT(c.width(), view.DayRect(kDay).width() * 3 / 4); // no overlap: the whole column

    struct Case {
        int asked, taken, hourHeight;
    };
    // An hour is 60 / taken rows of 20 pixels: 15 minutes give 4 rows or 80 pixels, 10 minutes
    // give 6 rows or 120. Values out of range are pulled to the nearest limit, so 1 becomes 5 (12
    // rows, 240 pixels) and 90 becomes 60.
    for (const Case& k : {Case{15, 15, 80}, Case{60, 60, 20}, Case{10, 10, 120}, Case{1, 5, 240}, Case{90, 60, 20}}) {
        SCOPED_TRACE(k.asked);
        view.SetTimeScale(k.asked);
        EXPECT_EQ(view.TimeScale(), k.taken);
        // The third item lasts exactly one hour, so its height is the height of an hour.
        EXPECT_EQ(view.ItemRect(3, -1).height(), k.hourHeight);
    }
}

TEST_F(CalendarViewTest, AFullMonthDayShowsHowManyMoreItHolds)
{
    // The size decides how many items fit into a cell. The test needs a cell that shows some of
    // the twenty but not all of them.
    view.resize(700, 500);
    view.SetViewKind(pv::CalendarViewKind::Month);
    pv::CalendarItems items;
    for (int i = 0; i < 20; ++i)
        items.append(item(i + 1, at(kDay, 8, i), at(kDay, 9, i)));
    view.SetItems(items);
    int shown = 0;
    for (int i = 0; i < 20; ++i)
        shown += view.ItemRect(i + 1, -1).isEmpty() ? 0 : 1;
    EXPECT_GT(shown, 0);
    EXPECT_GT(view.HiddenItemCount(kDay), 0);
    // An item that found no room has an empty rectangle. Together with the reported count each
    // item must be accounted for once.
    EXPECT_EQ(shown + view.HiddenItemCount(kDay), 20);
    EXPECT_EQ(view.HiddenItemCount(kDay.addDays(1)), 0);
}

TEST_F(CalendarViewTest, HiddenCalendarsItemsLeaveEveryViewAndTheSelection)
{
    view.SetItems({item(1, at(kDay, 9), at(kDay, 10), Qt::red, 1), item(2, at(kDay, 13), at(kDay, 14), Qt::blue, 2)});
    view.SelectItem(2, -1);
    // Created after the item is selected, so the one signal expected below comes from hiding its
    // calendar.
    QSignalSpy selection(&view, &pv::CalendarView::SelectionChanged);
    view.SetResourceVisible(2, false);
    EXPECT_FALSE(view.IsResourceVisible(2));
    // A hidden item must not stay selected, or a delete request could still concern something the
    // user no longer sees.
    EXPECT_EQ(view.SelectedCount(), 0);
    EXPECT_EQ(selection.count(), 1);
    for (auto kind : {pv::CalendarViewKind::Day, pv::CalendarViewKind::Week, pv::CalendarViewKind::Month, pv::CalendarViewKind::Timeline,
                      pv::CalendarViewKind::Year}) {
        view.SetViewKind(kind);
        EXPECT_TRUE(view.ItemRect(2, -1).isEmpty()) << int(kind);
        EXPECT_FALSE(view.ItemRect(1, -1).isEmpty()) << int(kind);
    }
    view.SetResourceVisible(2, true);
    // The items were not set again: hiding a calendar keeps them in the view, ready to return.
    EXPECT_FALSE(view.ItemRect(2, -1).isEmpty());
}

TEST_F(CalendarViewTest, ClicksSelectDoubleClicksOpenOrAskForANewItemAndDeleteAsks)
{
    view.SetItems({item(1, at(kDay, 9), at(kDay, 10)), item(2, at(kDay, 11), at(kDay, 12))});
    QSignalSpy selection(&view, &pv::CalendarView::SelectionChanged);
    QSignalSpy activated(&view, &pv::CalendarView::ItemActivated);
    QSignalSpy newItem(&view, &pv::CalendarView::NewItemRequested);
    QSignalSpy remove(&view, &pv::CalendarView::DeleteRequested);

    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(remove.count(), 0); // nothing selected

    QTest::mouseClick(&view, Qt::LeftButton, {}, view.ItemRect(1, -1).center());
    EXPECT_EQ(view.SelectedCount(), 1);
    // With Ctrl a click adds to the selection or takes an item out of it; without it the click
    // starts over.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, view.ItemRect(2, -1).center());
    EXPECT_EQ(view.SelectedCount(), 2);
    EXPECT_EQ(view.SelectedItems().at(1).Key, 2);
    // The signal carries the number of selected items after the change.
    EXPECT_EQ(selection.last().at(0).toInt(), 2);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ControlModifier, view.ItemRect(1, -1).center());
    ASSERT_EQ(view.SelectedCount(), 1);
    EXPECT_EQ(view.SelectedItems().first().Key, 2);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(remove.count(), 1);

    QTest::mouseDClick(&view, Qt::LeftButton, {}, view.ItemRect(1, -1).center());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).value<pv::CalendarItem>().Key, 1);

    // A free half hour: 14:00 is twelve rows below the 8:00 top.
    const QRect column = view.DayRect(kDay);
    // From 8:00 to 14:00 there are 6 hours with 2 rows each; 5 more pixels put the point inside
    // the row and off its upper line.
    const QPoint free(column.center().x(), column.top() + 12 * 20 + 5);
    QTest::mouseClick(&view, Qt::LeftButton, {}, free);
    EXPECT_EQ(view.SelectedCount(), 0);
    EXPECT_EQ(view.SelectedStart(), at(kDay, 14));
    // A click on free time drops the selected items and selects one row, which is 30 minutes at
    // this scale.
    EXPECT_EQ(view.SelectedFinish(), at(kDay, 14, 30));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, free);
    ASSERT_EQ(newItem.count(), 1);
    EXPECT_EQ(newItem.first().at(0).toDateTime(), at(kDay, 14));
    EXPECT_EQ(newItem.first().at(1).toDateTime(), at(kDay, 14, 30));
    // The third argument tells whether an all-day item is wanted; a row of the time grid asks for
    // a timed one.
    EXPECT_FALSE(newItem.first().at(2).toBool());

    // A month day asks for an all-day item.
    view.SetViewKind(pv::CalendarViewKind::Month);
    const QRect cell = view.DayRect(kDay.addDays(2));
    // The lower right corner of a day without items, so the click meets the cell itself.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, cell.bottomRight() - QPoint(3, 3));
    ASSERT_EQ(newItem.count(), 2);
    EXPECT_EQ(newItem.last().at(0).toDateTime(), at(kDay.addDays(2), 0));
    // An all-day item ends at midnight of the following day, as the end is not part of it.
    EXPECT_EQ(newItem.last().at(1).toDateTime(), at(kDay.addDays(3), 0));
    EXPECT_TRUE(newItem.last().at(2).toBool());
}

TEST_F(CalendarViewTest, RightClicksTellWhatTheyHit)
{
    view.SetItems({item(1, at(kDay, 9), at(kDay, 10))});
    QSignalSpy menu(&view, &pv::CalendarView::ContextMenuRequested);
    struct Case {
        const char* what;
        pv::CalendarViewKind kind;
        // A function and not a fixed point, because rectangles depend on the view kind, which the
        // loop sets before it asks for the point.
        std::function<QPoint()> point;
        pv::CalendarHit hit;
        QDateTime time; // the selected time for time hits
    };
    const auto column = [this] { return view.DayRect(kDay); };
    // Six rows of 30 minutes below 8:00 is 11:00. The point 10 pixels from the left edge lies on
    // the ruler, which counts as a hit of its own in the day view but as Other in the week view.
    const Case cases[] = {
        {"item", pv::CalendarViewKind::Day, [&] { return view.ItemRect(1, -1).center(); }, pv::CalendarHit::Item, {}},
        {"time", pv::CalendarViewKind::Day, [&] { return QPoint(column().center().x(), column().top() + 6 * 20 + 5); },
         pv::CalendarHit::Time, at(kDay, 11)},
        {"ruler", pv::CalendarViewKind::Day, [&] { return QPoint(10, column().top() + 6 * 20 + 5); }, pv::CalendarHit::TimeRuler,
         at(kDay, 11)},
        {"header", pv::CalendarViewKind::Day, [&] { return QPoint(column().center().x(), 5); }, pv::CalendarHit::Other, {}},
        {"week ruler", pv::CalendarViewKind::Week, [&] { return QPoint(10, column().top() + 6 * 20 + 5); }, pv::CalendarHit::Other, {}},
        {"week time", pv::CalendarViewKind::Week, [&] { return QPoint(column().center().x(), column().top() + 6 * 20 + 5); },
         pv::CalendarHit::Time, at(kDay, 11)},
        {"month day", pv::CalendarViewKind::Month, [&] { return column().bottomRight() - QPoint(3, 3); }, pv::CalendarHit::Time, at(kDay, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetViewKind(c.kind);
        // The selection is cleared for each case, so a time or an item left over from the case
        // before cannot pass the checks.
        view.ClearSelection();
        menu.clear();
        QTest::mouseClick(&view, Qt::RightButton, {}, c.point());
        ASSERT_EQ(menu.count(), 1);
        EXPECT_EQ(menu.first().at(1).value<pv::CalendarHit>(), c.hit);
        if (c.hit == pv::CalendarHit::Item) {
            EXPECT_EQ(view.SelectedCount(), 1); // a right click selects
        } else if (c.time.isValid()) {
            // Cases with no valid time, such as the header, end with the check of the hit.
            EXPECT_EQ(menu.first().at(2).toDateTime(), c.time);
            EXPECT_EQ(view.SelectedStart(), c.time);
            // A right click sets start and finish to the same time, unlike a left click, which
            // selects a whole row.
            EXPECT_EQ(view.SelectedFinish(), c.time);
        }
    }
}

TEST_F(CalendarViewTest, PrintingADayShowsItsWorkingHoursOnThePage)
{
    // The first two items touch the ends of the printed hours, 8 and 17, and the two green ones
    // lie outside them on either side.
    view.SetItems({item(1, at(kDay, 8), at(kDay, 9)), item(2, at(kDay, 16), at(kDay, 17), Qt::blue),
                   item(3, at(kDay, 18), at(kDay, 19), Qt::green), item(4, at(kDay, 6), at(kDay, 7), Qt::green)});
    QImage page(600, 900, QImage::Format_RGB32);
    page.fill(Qt::black);
    {
        QPainter p(&page);
        view.Render(p, QRectF(0, 0, 600, 900));
    }
    // Rows of each colour down the middle of the day column.
    const auto rows = [&](const QColor& c) {
        int first = -1;
        int last = -1;
        for (int y = 0; y < page.height(); ++y)
            if (page.pixelColor(400, y) == c) {
                if (first < 0)
                    first = y;
                last = y;
            }
        return std::pair(first, last);
    };
    const auto [redTop, redBottom] = rows(Qt::red);
    const auto [blueTop, blueBottom] = rows(Qt::blue);
    ASSERT_GE(redTop, 0);
    ASSERT_GE(blueTop, 0);
    EXPECT_LT(redTop, 150);            // 8:00 opens the page's time grid
    EXPECT_GT(blueBottom, 900 - 10);   // 17:00 closes it
    // Both items last one hour. Equal heights show that the scale is the same at the top and the
    // bottom of the page; two pixels are left for rounding.
    EXPECT_NEAR(redBottom - redTop, blueBottom - blueTop, 2);
    EXPECT_EQ(rows(Qt::green).first, -1); // hours outside 8-17 are not printed
}

TEST_F(CalendarViewTest, TheTimelineGivesEachCalendarALaneAndSnapsTimesToTheScale)
{
    view.SetViewKind(pv::CalendarViewKind::Timeline);
    view.SetResourceCaption(1, QStringLiteral("Personal"));
    view.SetResourceCaption(2, QStringLiteral("Work"));
    // A calendar with a caption but without items, next to two that have some.
    view.SetResourceCaption(3, QStringLiteral("Empty"));
    view.SetItems({item(1, at(kDay, 9), at(kDay, 12), Qt::red, 1), item(2, at(kDay, 10), at(kDay, 11), Qt::blue, 1),
                   item(3, at(kDay, 9), at(kDay, 12), Qt::green, 2)});
    const QRect a = view.ItemRect(1, -1);
    const QRect b = view.ItemRect(2, -1);
    const QRect c = view.ItemRect(3, -1);
    EXPECT_GT(b.top(), a.bottom());             // overlapping in one calendar: stacked
    EXPECT_GT(c.top(), b.bottom());             // another calendar: a lane below
    EXPECT_EQ(a.left(), c.left());              // the same hours line up
    // The second item starts one hour into the three hours of the first, so it begins a third of
    // the way along.
    EXPECT_NEAR(b.left() - a.left(), (a.width()) / 3.0, 2);
    EXPECT_EQ(pixel(c.center()), QColor(Qt::green));
    QDateTime time;
    const QRect day = view.DayRect(kDay.addDays(1));
    // Just past two thirds of the day: 16:00 both at 30 and at 60 minutes; the next 30 pixels (about
    // 7 hours) reach 23:00 in 60-minute slots.
    const QPoint p(day.left() + day.width() * 2 / 3 + 1, view.ItemRect(3, -1).center().y());
    EXPECT_EQ(view.HitAt(p, &time), pv::CalendarHit::Time);
    EXPECT_EQ(time, at(kDay.addDays(1), 16));
    view.SetTimeScale(60);
    EXPECT_EQ(view.HitAt(p, &time), pv::CalendarHit::Time);
    EXPECT_EQ(time, at(kDay.addDays(1), 16));
    EXPECT_EQ(view.HitAt(p + QPoint(30, 0), &time), pv::CalendarHit::Time);
    // The point 30 pixels on is still within the same day, so the hour below cannot come from the
    // next one.
    EXPECT_EQ(time.date(), kDay.addDays(1));
    EXPECT_EQ(time.time().minute(), 0);
    EXPECT_GE(time.time().hour(), 22);
    // Hidden calendars leave their lane.
    view.SetResourceVisible(2, false);
    EXPECT_TRUE(view.ItemRect(3, -1).isEmpty());
}

TEST_F(CalendarViewTest, TheDayGridScrollsItsHoursAndKeepsTheTopTimeAcrossScales)
{
    view.show();
    EXPECT_EQ(view.TopMinute(), 8 * 60);
    view.SetTimeScale(15);
    // A finer scale makes the rows stand for less time. The top is kept as a time, not as a row
    // number, or it would jump here.
    EXPECT_EQ(view.TopMinute(), 8 * 60);
    // 120 units are one notch of a common mouse wheel, and a negative value turns it down, towards
    // later hours.
    QWheelEvent down(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &down);
    EXPECT_GT(view.TopMinute(), 8 * 60);
    // Scrolling the hours must leave the date alone.
    EXPECT_EQ(view.Date(), kDay);
    // With Ctrl the wheel moves the day, as it does in the month view without it.
    QWheelEvent ctrlDown(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &ctrlDown);
    EXPECT_EQ(view.Date(), kDay.addDays(1));
    view.SetViewKind(pv::CalendarViewKind::Month);
    QWheelEvent up(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    // The date was 14 March after the Ctrl step, so one notch up in the month view gives 14
    // February.
    EXPECT_EQ(view.Date(), kDay.addDays(1).addMonths(-1));
}

TEST_F(CalendarViewTest, EveryViewPrintsItsItems)
{
    // Five hours keep the item visible in the narrowest case: seven days on 600 pixels give the
    // timeline at most about 18 pixels for it (600 / 7 * 5 / 24).
    view.SetItems({item(1, at(kDay, 10), at(kDay, 15))});
    for (auto kind : {pv::CalendarViewKind::Week, pv::CalendarViewKind::Month, pv::CalendarViewKind::Timeline}) {
        view.SetViewKind(kind);
        QImage page(700, 900, QImage::Format_RGB32);
        // Black is used by neither the item nor the margin check by chance: a pixel that stays
        // black outside the target was not painted.
        page.fill(Qt::black);
        QPainter p(&page);
        view.Render(p, QRectF(50, 40, 600, 820));
        // The painter has to let go of the image before its pixels are read, and before the image
        // is destroyed at the end of the round.
        p.end();
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                red += page.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        EXPECT_GT(red, 20) << int(kind);
        // The target starts at x = 50 and y = 40, so this point lies outside it on both sides.
        EXPECT_EQ(page.pixelColor(20, 20), QColor(Qt::black)) << int(kind); // the margin is left alone
    }
}
