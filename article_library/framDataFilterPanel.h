#pragma once
// The date-range filter row of the article views, with a hint strip below it. Its items agree
// with the date conditions of the article lists.
#include "core/ui/PvWidgets.h"

#include <QDate>
#include <functional>

class QComboBox;
class QLabel;
class TframSpecialHint;
struct TPvQjThemeInfoRec;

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
    // The hint strip's warning look when set, its info look otherwise.
    void SetWarningStyle(bool Value);
    void ApplyThemeColors(const TPvQjThemeInfoRec& Theme);

    std::function<void(int Index)> OnFilterChange;
    std::function<void(bool& Handled)> OnHintClick;

    QComboBox* cxcbLayout = nullptr;
    TframSpecialHint* SpecialHint = nullptr;

    static constexpr int kFilterRowHeight = 31;

private:
    void layoutPanel();
    QWidget* m_filterRow = nullptr;
    QLabel* m_filterLabel = nullptr;
};
