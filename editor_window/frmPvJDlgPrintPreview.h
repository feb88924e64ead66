#pragma once
// "Print Preview": one open entry's pages with navigation and zoom; "&Print..." queues the entry.
#include "core/ui/frmPvQjDialog.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QTimer;
class QToolBar;
class TfrmPvQjPrintPreview;
struct TPvJArticleTitleInfoRec;

// What the window needs of the entry's task.
class IPvJPrintPreviewTask {
public:
    virtual ~IPvJPrintPreviewTask() = default;
    virtual void CreatePrintPreview(QWidget* host) = 0;
    virtual std::int32_t FormatPrintPreview() = 0;
    virtual void FreePrintPreview() = 0;
    virtual void SetPrintPreviewSize(std::int32_t height, std::int32_t width) = 0;
    virtual void SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent) = 0;
    // kind: 0 first, 1 last, 2 next, 3 previous, 4 page n; returns the page shown.
    virtual std::int32_t PreviewGoToPage(std::uint8_t kind, std::int32_t page) = 0;
    virtual int ArticleKind() = 0;
    virtual std::int32_t ArticleId() = 0;
    virtual QString ArticleTitle() = 0;
};

class TfrmPvJDlgPrintPreview : public TfrmPvQjDialog {
public:
    // Queues one entry for printing with the print options wizard shown.
    using PrintHandler = std::function<void(const TPvJArticleTitleInfoRec& entry, QWidget* owner)>;
    static void SetPrintHandler(PrintHandler handler);
    // Opens the about box modally over owner; without one "&About" stays disabled.
    static void SetAboutHandler(std::function<void(QWidget* owner)> handler);

    explicit TfrmPvJDlgPrintPreview(QWidget* parent = nullptr);
    ~TfrmPvJDlgPrintPreview() override;

    // Shows the task's preview modally and frees it afterwards.
    void ShowPreview(std::shared_ptr<IPvJPrintPreviewTask> Task);
    // The two halves of ShowPreview around the modal loop.
    void AttachTask(std::shared_ptr<IPvJPrintPreviewTask> Task);
    void DetachTask();
    // Formats the preview, full page, page 1 (run once by the timer after showing).
    void ShowContent();
    // Applies the zoom box's text; false (after the warning) for a bad value.
    bool ApplyZoomText(const QString& text);
    void GoToTypedPage();

    QWidget* pnPreviewContainer = nullptr;
    QToolBar* rbPreview = nullptr;
    QAction* acPrint = nullptr;
    QAction* acAbout = nullptr;
    QAction* acClose = nullptr;
    QAction* acFirst = nullptr;
    QAction* acPrevious = nullptr;
    QAction* acNext = nullptr;
    QAction* acLast = nullptr;
    QLineEdit* edPage = nullptr;
    QComboBox* cbZoom = nullptr;
    QTimer* timShowContent = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Navigate(std::uint8_t kind);
    void PrintClick();

    std::shared_ptr<IPvJPrintPreviewTask> m_task;
};
