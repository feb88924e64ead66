#pragma once
// The web browser of the sign-in dialogs: the HTML editor library's browser in a white panel, with a
// status strip over its bottom-left corner. The library shows web addresses only.
#include "core/ui/PvWidgets.h"
#include "editor_window/PvJDialogWindows.h"

#include <cstdint>
#include <functional>
#include <memory>

class TPvJBrowserStatusStrip;

class TframHTMLBrowser : public pv::Frame {
    Q_OBJECT
public:
    // Binds the library's browser: raises the binder's message when the library is not loaded.
    explicit TframHTMLBrowser(QWidget* Owner = nullptr);
    ~TframHTMLBrowser() override;

    void InitializeBrowser();
    void SetTargetId(std::int32_t id);
    // 0, 1 or 2; other values are ignored.
    void SetTargetKind(std::int32_t kind);
    void Navigate(const QString& address);

    // Once a navigation ends: success with the address reached, or failure with the reason.
    std::function<void(bool Success, const QString& Text)> OnComplete;

    QWidget* pnlBrowser = nullptr;
    TPvJBrowserStatusStrip* pnlStatus = nullptr;
    // The library's window once created.
    QWidget* BrowserWindow() const { return m_entry.Handle; }

    // The browser's status text: blank or "Done" hides the strip, anything else shows it.
    void BrowserStatusText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:

    struct BrowserRef;
    std::unique_ptr<BrowserRef> m_browser; // the library's browser
    TPvQjHandleInfoRec m_entry;
    bool m_registered = false;
};
