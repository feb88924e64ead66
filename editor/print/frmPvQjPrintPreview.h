#pragma once
// The print form of the rich-text engine: lays a copy of the document out in pages with a header of
// title and date and the page numbers, shows the pages in the preview widget and prints through the
// printer provider, laying out copies and collation itself.
#include "core/dmResourceManager.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjPrintPreviewIntf.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QTextDocument;
class QPainter;
class QPrinter;
class QPrintPreviewWidget;

class TfrmPvQjPrintPreview final : public QWidget, public IPvQjPrintPreviewForm {
public:
    // Without a host the form stays hidden (printing only).
    TfrmPvQjPrintPreview(const TPvQjDefaultFontRec& fonts, QWidget* host);
    ~TfrmPvQjPrintPreview() override;

    int FormatDocument(QTextDocument* document, const TPvJPrintOptionRec& options) override;
    void Print(const TPvJPrintOptionRec& options, bool showDialog) override;
    int GetPageCount() override;
    int FirstPage() override { return GoToPage(1); }
    int LastPage() override { return GoToPage(GetPageCount()); }
    int NextPage() override { return GoToPage(m_page + 1); }
    int PrevPage() override { return GoToPage(m_page - 1); }
    int GoToPage(int page) override;
    void SetPreviewSize(int height, int width) override;
    void SetZoomMode(int kind, int percent) override;
    void ClearPrint() override;
    void SetPageChangeHandler(std::function<void(int page, int count)> handler) override { m_onPage = std::move(handler); }

    // Registers this form as the engine's print form.
    static void Register();

    // The zoom the preview shows (1.0: actual size).
    qreal ZoomFactor() const;
    int CurrentPage() const { return m_page; }
    // The preview surface; null without a host.
    QPrintPreviewWidget* View() const { return m_view; }

private:
    // Draws page (1-based) in the 96-dpi page space.
    void DrawPage(QPainter& painter, int page);
    void PaintPages(QPrinter& printer, QPainter& painter, int from, int to, int copies, bool collate);
    QString PageNumberText(int page) const;
    // Puts the title, as a heading and an empty line, before the copied text.
    void InsertTitle(const QString& title);

    TPvQjDefaultFontRec m_fonts;
    QPointer<QWidget> m_host;
    std::unique_ptr<QTextDocument> m_doc;
    std::unique_ptr<QPrinter> m_previewPrinter;
    QPrintPreviewWidget* m_view = nullptr;
    TPvJPrintOptionRec m_options;
    int m_page = 0;
    int m_zoomKind = 0;
    int m_zoomPercent = 100;
    std::function<void(int, int)> m_onPage;
};
