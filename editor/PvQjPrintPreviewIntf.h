#pragma once
// What the engine needs of the print preview form, which lives in editor/print (it links the engine,
// not the other way round); the program registers the factory at start-up.
#include <functional>
#include <memory>

class QTextDocument;
class QWidget;
struct TPvJPrintOptionRec;
struct TPvQjDefaultFontRec;

class IPvQjPrintPreviewForm {
public:
    virtual ~IPvQjPrintPreviewForm() = default;
    // Copies the document and lays it out in pages; result the page count.
    virtual int FormatDocument(QTextDocument* document, const TPvJPrintOptionRec& options) = 0;
    // Prints the formatted pages; throws when no printer can be had.
    virtual void Print(const TPvJPrintOptionRec& options, bool showDialog) = 0;
    virtual int GetPageCount() = 0;
    virtual int FirstPage() = 0;
    virtual int LastPage() = 0;
    virtual int NextPage() = 0;
    virtual int PrevPage() = 0;
    virtual int GoToPage(int page) = 0;
    virtual void SetPreviewSize(int height, int width) = 0;
    virtual void SetZoomMode(int kind, int percent) = 0;
    virtual void ClearPrint() = 0;
    virtual void SetPageChangeHandler(std::function<void(int page, int count)> handler) = 0;
};

// The editors' page moves: command 0 first, 1 last, 2 next, 3 previous, 4 the given page; the page shown,
// 0 for any other command.
inline int PvQjPreviewGoToPage(IPvQjPrintPreviewForm& form, int command, int page)
{
    switch (command) {
    case 0: return form.FirstPage();
    case 1: return form.LastPage();
    case 2: return form.NextPage();
    case 3: return form.PrevPage();
    case 4: return form.GoToPage(page);
    default: return 0;
    }
}

using TPvQjPrintPreviewFactory =
    std::function<std::unique_ptr<IPvQjPrintPreviewForm>(const TPvQjDefaultFontRec& fonts, QWidget* host)>;

void PvQjSetPrintPreviewFactory(TPvQjPrintPreviewFactory factory);
const TPvQjPrintPreviewFactory& PvQjPrintPreviewFactory();
