#pragma once
// A card: a bordered panel with a header (icon and caption), a content panel with a hint strip at
// its top, and a footer that counts the shown items, offers more of them and has a more-action
// button. Owners put their view into the content panel.
#include "core/ui/PvQjThemeInfo.h"
#include "core/ui/PvWidgets.h"

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class TPvJGradientPanel;
class TframSpecialHint;

class TframCardPanel : public pv::Frame {
    Q_OBJECT
public:
    explicit TframCardPanel(QWidget* Owner = nullptr);

    void ApplyThemeInfo(const TPvQjThemeInfoRec& ThemeInfo);
    // The content panel; its layout holds the hint strip first.
    QWidget* GetBackgroundPanel() const;
    void SetSelected(bool Value);
    bool Selected() const { return m_selected; }
    void SetHeaderText(const QString& Text);
    void SetFooterText(const QString& Text);
    // Shows the strip only for a text that is not empty.
    void SetSpecialHintText(const QString& Text);
    void HideSpecialHint();
    // Set shows the button; clearing hides nothing.
    void SetMoreActionAlwaysVisible(bool Value);
    void SetItemCount(int Shown, int Total);

    std::function<void(QObject* Sender)> OnShowMore;
    std::function<void(QObject* Sender, int X, int Y)> OnMoreAction;
    std::function<void(QObject* Sender)> OnHintClick;
    std::function<void(QObject* Sender)> OnClick;

    TPvJGradientPanel* pnlHeader = nullptr;
    QLabel* imgHeader = nullptr;
    QLabel* lblHeader = nullptr;
    TPvJGradientPanel* lnHeader = nullptr;
    TPvJGradientPanel* pnlBackground = nullptr;
    TframSpecialHint* SpecialHint = nullptr;
    TPvJGradientPanel* lnFooter = nullptr;
    TPvJGradientPanel* pnlFooter = nullptr;
    QLabel* lblFooter = nullptr;
    QToolButton* btnMoreAction = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void paintHeader();
    void paintFooter();

    TPvQjThemeInfoRec m_theme;
    bool m_themed = false;
    bool m_selected = false;
    bool m_moreAlwaysVisible = false;
    bool m_footerOffersMore = false; // the footer shows the hand cursor
    bool m_footerHovered = false;
};
