#pragma once
// Paper for the HTML editing mode: the entry laid out by Qt's rich-text importer, paged, headed and
// printed by the program's print form, the same form the rich-text engine prints through.
#include <memory>

class QTextDocument;
class QWidget;
class IPvQjPrintPreviewForm;
struct TPvQjDefaultFontRec;

namespace pvhtml {

class TPvLkHTMLDocument;

// The entry as a text document for paper in the display font: no read-more marker, and an embedded
// frame (a video, say), which paper cannot play, as its address.
std::unique_ptr<QTextDocument> PrintDocument(const TPvLkHTMLDocument& doc, const TPvQjDefaultFontRec& fonts);
// A new print form in host (hidden without one). Main thread only.
std::unique_ptr<IPvQjPrintPreviewForm> NewPrintForm(const TPvQjDefaultFontRec& fonts, QWidget* host);

} // namespace pvhtml
