#pragma once
// The one-line context label of a window's status area and its controller.
#include "foundation/PvLinkOpener.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class QUrl;
class TPvLkContext;


class TPvLkContextLabel : public QLabel {
public:
    using TGetContextMsg = std::function<void(TPvLkContextLabel& label)>;
    using TLinkOpener = std::function<void(const QUrl& url)>;

    static constexpr int kCycleInterval = 3000;
    static constexpr int kDefaultPause = 2000;

    // Attaches itself to context (the process-wide one when null).
    explicit TPvLkContextLabel(QWidget* parent = nullptr, TPvLkContext* context = nullptr);
    ~TPvLkContextLabel() override;

    // Color -1 keeps the default colour.
    void SetContext(std::int32_t color, int displayTime, const QString& url, const QString& link,
                    const QString& text);
    void SetURL(const QString& url) { m_baseAddress = url; }
    QString URL() const { return m_baseAddress; }
    QString Link() const { return m_link; }
    void SetDefaultFontColor(std::int32_t color);
    void SetOnGetContextMsg(TGetContextMsg handler) { m_onGetContextMsg = std::move(handler); }
    void SetTimeOut(int milliseconds) { m_pause = milliseconds; }
    // Replaces the desktop opener (tests); the address check stays in front of it.
    void SetLinkOpener(TLinkOpener opener) { m_opener = std::move(opener); }

    // One tick of the cycle timer.
    void CycleTick();
    int CycleInterval() const;
    QTimer* CycleTimer() const { return m_timer; }
    // The full text of the current message (the caption may be shortened).
    QString FullText() const { return toolTip(); }
    // Text shortened with "···" to fit the label's width.
    QString FitText(const QString& text) const;
    // Opens base address + link when it is an openable address.
    void OpenCurrentLink();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUnderline(bool on);

    QString m_baseAddress;
    QString m_link;
    int m_pause = kDefaultPause;
    std::int32_t m_defaultColor = -1;
    QTimer* m_timer = nullptr;
    TGetContextMsg m_onGetContextMsg;
    TLinkOpener m_opener;
};

// One context label filling a status panel.
class TPvJContextLabelController {
public:
    explicit TPvJContextLabelController(QWidget* panel, TPvLkContext* context = nullptr);
    ~TPvJContextLabelController();
    TPvJContextLabelController(const TPvJContextLabelController&) = delete;
    TPvJContextLabelController& operator=(const TPvJContextLabelController&) = delete;

    void SetActive(bool active);
    TPvLkContextLabel* Label() const;

private:
    struct Guard;
    std::unique_ptr<Guard> m_label;
};
