#pragma once
// A month navigator that shows as many months as fit, days holding items in bold, and paints its
// days with the user's calendar options. Also the one place that paints a calendar day cell, for
// every calendar of the program.
#include <QDate>
#include <QSet>
#include <QWidget>
#include <functional>

class QPainter;

namespace pv {

// The ten calendar options (colours as stored: blue in the high byte).
struct CalendarPaintOptions {
    int HideCalImage = 0;
    int HighlightDate = 1;
    int DateStyle = 3;
    int SelectedDateStyle = 0;
    int CalBackColor = 16777215;
    int CalHeadColor = 15653579;
    int DateColor = 255;
    int DateBackColor = 16574961;
    int DaySelectedColor = 16777215;
    int DaySelectedBackColor = 13721984;
};

// Paints one day cell: the selected style over the marked (bold) style over the plain look, with
// plainText the colour of a plain day's number.
void PaintCalendarDay(QPainter& painter, const QRect& rect, const QDate& date, bool selected, bool marked,
                      const CalendarPaintOptions& options, const QColor& plainText);
// The header colour under the options.
QColor CalendarHeaderColor(const CalendarPaintOptions& options);

class DateNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DateNavigator(QWidget* parent = nullptr);
    ~DateNavigator() override;

    // The selected day; the months shown move to hold it.
    void SetDate(const QDate& date);
    QDate Date() const;
    // The selected span (a week or month of the view), drawn selected; the months shown stay.
    void SetSelection(const QDate& first, const QDate& last);
    // First and last day of the months shown.
    QDate FirstDate() const;
    QDate LastDate() const;
    int MonthCount() const;

    // Whether days with items are drawn bold (message 2257 switches it).
    void SetBoldDays(bool on);
    bool BoldDays() const;
    // Which days hold items; asked for the months shown.
    std::function<QSet<QDate>(const QDate& first, const QDate& last)> DaysSource;
    // Re-asks DaysSource and repaints.
    void RefreshDays();
    bool IsBoldDay(const QDate& date) const;

    std::function<CalendarPaintOptions()> OptionsSource;
    // A picture behind the month content when HideCalImage is 0 (none: white).
    void SetBackgroundPicture(const QPixmap& picture);

    // Moves the months shown by delta months (the arrows and the wheel do).
    void MoveMonths(int delta);
    // Where a day of the months shown is (empty when not shown), and the two arrows.
    QRect DayRect(const QDate& date) const;
    QRect ArrowRect(bool forward) const;

signals:
    void PeriodChanged(const QDate& first, const QDate& last);
    void DateClicked(const QDate& date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Private;
    Private* d;
};

} // namespace pv
