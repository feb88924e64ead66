#pragma once
// One web search in a page: a toolbar with the read-only address, the search box and a close button,
// above the HTML editor library's browser and a status strip.
#include "core/ui/PvWidgets.h"
#include "core/ui/PvQjThemeInfo.h"
#include "editor_window/PvJDialogWindows.h"
#include "editor_window/PvJWebSearch.h"

#include <functional>
#include <memory>

class QLineEdit;
class QToolButton;
class TPvJBrowserStatusStrip;
class TPvQjThemeClient;
class TframWebSearchTextBox;

class TframSearchBrowser : public pv::Frame {
    Q_OBJECT
public:
    // Binds the library's browser: raises the binder's message when the library is not loaded.
    explicit TframSearchBrowser(QWidget* Owner = nullptr);
    ~TframSearchBrowser() override;

    void InitializeBrowser(int PageIndex);
    // Shows the engine's results for keyword; without a configured search host says so instead.
    void Search(const QString& Keyword, std::int16_t Engine);
    void CopySelection();
    bool CanCopy();

    int PageIndex() const { return m_pageIndex; }
    QString Keyword() const { return m_keyword; }
    bool Loading() const { return m_loading; }

    std::function<void(int PageIndex, const QString& Keyword, bool NewPage, const TPvJSearchEngineInfoRec& Engine)> OnSearch;
    std::function<void(int X, int Y)> OnContextMenu;
    std::function<void(int PageIndex)> OnClose;

    QWidget* pnlToolbar = nullptr;
    QLineEdit* cxteAddress = nullptr;
    TframWebSearchTextBox* framWebSearchTextBox = nullptr;
    QToolButton* btnClose = nullptr;
    QWidget* pnlBrowser = nullptr;
    TPvJBrowserStatusStrip* pnlStatus = nullptr;

    // The browser's status text: empty hides the strip; "Done" hides it once loading ended.
    void BrowserStatusText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ownSearch(const QString& text, const TPvJSearchEngineInfoRec& engine);
    void applyTheme(const TPvQjThemeInfoRec& info);

    struct BrowserRef;
    std::unique_ptr<BrowserRef> m_browser; // the library's browser
    std::unique_ptr<TPvQjThemeClient> m_themeClient;
    TPvQjHandleInfoRec m_entry;
    bool m_registered = false;
    QString m_keyword;
    bool m_loading = false;
    int m_pageIndex = -1;
};
