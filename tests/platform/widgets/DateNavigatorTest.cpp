// The date navigator under the offscreen platform: as many months as fit, the arrows and day
// clicks, bold days from their source, and the ten calendar options in its painting.
#include "platform/widgets/DateNavigator.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

class DateNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        nav.SetDate(QDate(2024, 3, 13));
        block = nav.minimumSize(); // one month
        nav.resize(block);
        nav.show(); // resizes reach only a shown widget
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QColor cornerOf(const QDate& day)
    {
        const QRect r = nav.DayRect(day);
        return nav.grab().toImage().pixelColor(r.topLeft() + QPoint(1, 1));
    }

    pv::DateNavigator nav;
    QSize block;
};

TEST_F(DateNavigatorTest, ShowsAsManyMonthsAsFitAndReportsThem)
{
    QSignalSpy period(&nav, &pv::DateNavigator::PeriodChanged);
    struct Case {
        int columns, rows;
    };
    for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{3, 2}, Case{1, 2}}) {
        SCOPED_TRACE(c.columns * 10 + c.rows);
        period.clear();
        nav.resize(block.width() * c.columns + block.width() / 2, block.height() * c.rows + 5);
        EXPECT_EQ(nav.MonthCount(), c.columns * c.rows);
        EXPECT_EQ(nav.FirstDate(), QDate(2024, 3, 1));
        const QDate lastMonth = QDate(2024, 3, 1).addMonths(c.columns * c.rows - 1);
        EXPECT_EQ(nav.LastDate(), QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth()));
        if (c.columns * c.rows != 1 || period.count() > 0) {
            ASSERT_EQ(period.count(), 1);
            EXPECT_EQ(period.first().at(1).toDate(), nav.LastDate());
        }
    }
    // A date beyond the months shown brings its month in.
    nav.SetDate(QDate(2024, 9, 2));
    EXPECT_EQ(nav.FirstDate(), QDate(2024, 9, 1));
    EXPECT_FALSE(nav.DayRect(QDate(2024, 9, 2)).isEmpty());
    EXPECT_TRUE(nav.DayRect(QDate(2024, 8, 31)).isEmpty());
}

TEST_F(DateNavigatorTest, ArrowsMoveByAMonthAndADayClickSelectsIt)
{
    nav.resize(block.width() * 2, block.height());
    QSignalSpy period(&nav, &pv::DateNavigator::PeriodChanged);
    QSignalSpy clicked(&nav, &pv::DateNavigator::DateClicked);
    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.ArrowRect(true).center());
    EXPECT_EQ(nav.FirstDate(), QDate(2024, 4, 1));
    EXPECT_EQ(nav.LastDate(), QDate(2024, 5, 31));
    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.ArrowRect(false).center());
    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.ArrowRect(false).center());
    EXPECT_EQ(nav.FirstDate(), QDate(2024, 2, 1));
    EXPECT_EQ(period.count(), 3);

    QTest::mouseClick(&nav, Qt::LeftButton, {}, nav.DayRect(QDate(2024, 3, 21)).center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toDate(), QDate(2024, 3, 21));
    EXPECT_EQ(nav.Date(), QDate(2024, 3, 21));
    EXPECT_EQ(period.count(), 3); // the day was shown: the months stay
    // Days fall under their weekday: Monday first.
    EXPECT_EQ(nav.DayRect(QDate(2024, 3, 18)).left(), nav.DayRect(QDate(2024, 3, 4)).left());
    EXPECT_LT(nav.DayRect(QDate(2024, 3, 18)).left(), nav.DayRect(QDate(2024, 3, 19)).left());
}

TEST_F(DateNavigatorTest, BoldDaysComeFromTheirSourceForTheMonthsShown)
{
    QList<std::pair<QDate, QDate>> asked;
    nav.DaysSource = [&](const QDate& first, const QDate& last) {
        asked.append({first, last});
        return QSet<QDate>{QDate(2024, 3, 5), QDate(2024, 4, 20)};
    };
    nav.RefreshDays();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.last(), std::pair(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    EXPECT_TRUE(nav.IsBoldDay(QDate(2024, 3, 5)));
    EXPECT_FALSE(nav.IsBoldDay(QDate(2024, 3, 6)));
    nav.MoveMonths(1);
    EXPECT_EQ(asked.last(), std::pair(QDate(2024, 4, 1), QDate(2024, 4, 30)));
    nav.MoveMonths(-1);

    // Default options: DATEBACKCOLOR behind bold days, white behind the others.
    EXPECT_EQ(cornerOf(QDate(2024, 3, 5)), QColor(241, 233, 252));
    EXPECT_EQ(cornerOf(QDate(2024, 3, 6)), QColor(Qt::white));
    nav.SetBoldDays(false);
    EXPECT_FALSE(nav.IsBoldDay(QDate(2024, 3, 5)));
    EXPECT_EQ(cornerOf(QDate(2024, 3, 5)), QColor(Qt::white));
}

TEST_F(DateNavigatorTest, PaintsWithTheTenOptions)
{
    nav.DaysSource = [](const QDate&, const QDate&) { return QSet<QDate>{QDate(2024, 3, 13), QDate(2024, 3, 5)}; };
    nav.RefreshDays();
    pv::CalendarPaintOptions o;
    o.CalBackColor = 0x00FF00;
    nav.OptionsSource = [&] { return o; };
    const QDate plain(2024, 3, 6);
    // The selected day holds items too: the selected style wins.
    EXPECT_EQ(cornerOf(QDate(2024, 3, 13)), QColor(128, 97, 209));
    // The picture stands behind the month; CALBACKCOLOR counts only without it.
    EXPECT_EQ(cornerOf(plain), QColor(Qt::white));
    QPixmap picture(20, 20);
    picture.fill(QColor(10, 20, 30));
    nav.SetBackgroundPicture(picture);
    EXPECT_EQ(cornerOf(plain), QColor(10, 20, 30));
    o.HideCalImage = 1;
    EXPECT_EQ(cornerOf(plain), QColor(0, 255, 0));
    // The month header: CALHEADCOLOR only with colours instead of the picture.
    o.CalHeadColor = 0x0000FF;
    const QPoint header(nav.ArrowRect(false).right() + 3, nav.ArrowRect(false).top() + 1);
    EXPECT_EQ(nav.grab().toImage().pixelColor(header), QColor(255, 0, 0));
    EXPECT_EQ(pv::CalendarHeaderColor(o), QColor(255, 0, 0));
    o.HideCalImage = 0;
    EXPECT_EQ(nav.grab().toImage().pixelColor(header), QColor(203, 218, 238));
    // Highlighting off: a day with items looks plain.
    o.HighlightDate = 0;
    EXPECT_EQ(cornerOf(QDate(2024, 3, 5)), QColor(10, 20, 30));
}

TEST(CalendarDay, SelectedOverMarkedOverPlain)
{
    struct Case {
        bool selected, marked;
        int highlight;
        QColor back; // black: the cell is left to the caller's background
    };
    const Case cases[] = {
        {true, false, 1, QColor(128, 97, 209)}, {true, true, 1, QColor(128, 97, 209)}, {false, true, 1, QColor(241, 233, 252)},
        {false, true, 0, QColor(Qt::black)},    {false, false, 1, QColor(Qt::black)},  {true, true, 0, QColor(128, 97, 209)},
    };
    for (const Case& c : cases) {
        pv::CalendarPaintOptions o;
        o.HighlightDate = c.highlight;
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        const QFont before = p.font();
        pv::PaintCalendarDay(p, image.rect(), QDate(2024, 3, 5), c.selected, c.marked, o, Qt::white);
        EXPECT_EQ(p.font(), before); // the painter is left as found
        p.end();
        EXPECT_EQ(image.pixelColor(0, 0), c.back) << c.selected << c.marked << c.highlight;
    }
}
