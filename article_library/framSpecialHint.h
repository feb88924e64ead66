#pragma once
// The hint strip of the module pages, the card panels and the search window: an info or warning
// picture and one line of text on a filled panel, above a one-pixel bottom line. It may be clickable
// and may light up under the mouse.
#include "core/ui/PvWidgets.h"
#include "platform/Colors.h"

#include <functional>

class QLabel;
class TPvJGradientPanel;
struct TPvQjThemeInfoRec;

class TframSpecialHint : public pv::Frame {
    Q_OBJECT
public:
    explicit TframSpecialHint(QWidget* Owner = nullptr);

    // 1 the info look, 2 the warning look (larger text, its own colours, hover on); 0 applies the
    // current style again. Other values change nothing.
    void SetHintStyle(int Style);
    int HintStyle() const { return m_style; }
    void SetClickable(bool Value);
    bool Clickable() const { return m_clickable; }
    void SetHoverEnabled(bool Value);
    bool HoverEnabled() const { return m_hoverEnabled; }

    void SetHintText(const QString& Text);
    QString GetHintText() const;
    void SetBackgroundColor(pv::TColor Color);
    void SetTextColor(pv::TColor Color);
    void SetHoverBackgroundColor(pv::TColor Color);
    void SetHoverTextColor(pv::TColor Color);
    void SetBottomLineColor(pv::TColor Color);
    void ApplyThemeColors(const TPvQjThemeInfoRec& Theme);

    std::function<void(QObject* Sender)> OnClick;
    // Kept for the owner (a number of items the hint stands for).
    int Count = 0;

    TPvJGradientPanel* pnlHint = nullptr;
    QLabel* imgHint = nullptr;
    QLabel* lblHint = nullptr;

    static constexpr int kHeight = 23;
    static constexpr int kPanelHeight = 20;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void applyColors();
    void layoutStrip();

    int m_style = 1;
    bool m_clickable = false;
    bool m_hoverEnabled = false;
    bool m_hovered = false;
    pv::TColor m_background = pv::clInfoBk;
    pv::TColor m_text = pv::clBlack;
    pv::TColor m_hoverBackground = pv::RGBColor(255, 234, 169);
    pv::TColor m_hoverText = pv::clBlack;
    pv::TColor m_bottomLine = pv::clNone;
    pv::TColor m_frameBackground = pv::clNone;
};
