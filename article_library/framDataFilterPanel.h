#pragma once
// The date-range filter row of the article views, with a hint strip below it. Its items agree
// with the date conditions of the article lists.
#include "core/ui/PvWidgets.h"

#include <QDate>
#include <functional>

class QComboBox;
class QLabel;

class TframDataFilterPanel : public pv::Frame {
    Q_OBJECT
public:
    explicit TframDataFilterPanel(QWidget* Owner = nullptr);

    int GetFilterIndex() const;
    void SetFilterIndex(int Index);
    bool IsDateInFilter(const QDate& Date) const { return IsDateInFilter(GetFilterIndex(), Date, QDate::currentDate()); }
    // What the list statement of the item selects on the day today (Firebird's datediff counts
    // the day, month or year boundaries between the two dates).
    static bool IsDateInFilter(int Index, const QDate& Date, const QDate& Today);
    void SetFilterVisible(bool Value);
    void SetFilterLabel(const QString& Text);
    void SetHintText(const QString& Text);
    QString HintText() const;
    bool HintVisible() const;

    std::function<void(int Index)> OnFilterChange;
    std::function<void(bool& Handled)> OnHintClick;

    QComboBox* cxcbLayout = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPanel();
    QWidget* m_filterRow = nullptr;
    QLabel* m_filterLabel = nullptr;
    QLabel* m_hint = nullptr;
};
