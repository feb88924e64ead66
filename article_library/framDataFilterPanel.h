#pragma once
// The date-range filter row of the article views, with a hint strip below it. Its items agree
// with the date conditions of the article lists.
#include "core/ui/PvWidgets.h"

#include <QToolButton>

#include <QDate>
#include <QPoint>
#include <cstdint>
#include <functional>

// Comment statuses a filter row may switch between: bit s stands for status s (1 approved,
// 2 pending, 3 spam).
using TPvJCommentStatusSet = std::uint8_t;
inline constexpr TPvJCommentStatusSet PvJCommentStatusBit(int Status)
{
    return Status >= 0 && Status <= 4 ? TPvJCommentStatusSet(1u << Status) : 0;
}

class QComboBox;
class QLabel;
class TPvJStatusDropButton;
class TPvJGradientPanel;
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

    // An empty set hides the status buttons; one status shows it on a plain button; more make it
    // a drop-down button between a previous and a next arrow.
    void SetCommentStatusSet(TPvJCommentStatusSet Set);
    TPvJCommentStatusSet CommentStatusSet() const { return m_statusSet; }
    // 1 approved, 2 pending, 3 spam; any other value changes nothing.
    void SetCommentStatus(int Status);
    int CommentStatus() const { return m_status; }
    void HideStatusButtons();
    // Lets the next drop-down request of the status button through again.
    void ResetStatusDropDown();
    // The allowed status after or before Status, wrapping over 0 to 4; Status itself for an empty set.
    static int NextCommentStatus(TPvJCommentStatusSet Set, int Status);
    static int PreviousCommentStatus(TPvJCommentStatusSet Set, int Status);

    std::function<void(int Index)> OnFilterChange;
    std::function<void(bool& Handled)> OnHintClick;
    std::function<void(int Status)> OnStatusChange;
    // Where the owner should open its status menu (the button's lower left corner, on the screen).
    std::function<void(QPoint ScreenPoint, TPvJCommentStatusSet Set)> OnStatusDropDown;

    QComboBox* cxcbLayout = nullptr;
    TframSpecialHint* SpecialHint = nullptr;
    TPvJStatusDropButton* cxbtnPostCommentStatus = nullptr;
    QToolButton* btnPreviousStatus = nullptr;
    QToolButton* btnNextStatus = nullptr;
    TPvJGradientPanel* lnFilter = nullptr;

    static constexpr int kFilterRowHeight = 31;

private:
    void layoutPanel();
    void stepStatus(bool Forward);
    void statusDropDownRequested();
    TPvJGradientPanel* m_filterRow = nullptr;
    QLabel* m_filterLabel = nullptr;
    TPvJCommentStatusSet m_statusSet = 0;
    int m_status = 0;
    bool m_dropDownArmed = true;
};

// A tool button whose drop-down part asks its owner instead of opening a menu of its own.
class TPvJStatusDropButton : public QToolButton {
    Q_OBJECT
public:
    explicit TPvJStatusDropButton(QWidget* Parent = nullptr);
    void SetDropDown(bool Value);
    std::function<void()> OnDropDown;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};
