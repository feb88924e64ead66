/*
 * Prepares an entry for paper and supplies the form that prints it. PrintDocument works on a copy
 * made by writing the entry out as HTML and parsing it again, so the changes made for paper never
 * reach the document being edited. NewPrintForm depends on a factory registry, which it fills on
 * first need.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLPrint.h"

#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"
#include "core/dmResourceManager.h"
#include "editor/PvQjPrintPreviewIntf.h"
#include "editor/print/frmPvQjPrintPreview.h"

#include <QFont>
#include <QTextDocument>

namespace pvhtml {

namespace {

// Rewrites the node in place, so the parent's child list stays unchanged while the loop below
// walks it. An iframe with src "a/b" becomes a paragraph with the text "a/b"; without an address
// it becomes an empty paragraph. Fallback content inside the element goes too.
void FramesToAddresses(THtmlNode& n)
{
    if (n.is("iframe") || n.is("embed") || n.is("object")) {
        const QString address = n.attr(n.is("object") ? QStringLiteral("data") : QStringLiteral("src"));
        n.name = QStringLiteral("p");
        n.attrs.clear();
        n.children.clear();
        if (!address.isEmpty()) {
            auto text = std::make_unique<THtmlNode>();
            text->kind = THtmlNode::Text;
            text->text = address;
            n.append(std::move(text));
        }
        return;
    }
    for (auto& c : n.children)
        FramesToAddresses(*c);
}

} // namespace

std::unique_ptr<QTextDocument> PrintDocument(const TPvLkHTMLDocument& doc, const TPvQjDefaultFontRec& fonts)
{
    TPvLkHTMLDocument paper;
    paper.Parse(doc.Html(THtmlForm::Content));
    paper.RemoveReadMore();
    FramesToAddresses(paper.Root());
    auto out = std::make_unique<QTextDocument>();
    QFont font(fonts.Font1.Name.isEmpty() ? QStringLiteral("DejaVu Sans") : fonts.Font1.Name);
    // A size of zero or less counts as unset and gives 11 points.
    font.setPointSize(fonts.Font1.Size > 0 ? fonts.Font1.Size : 11);
    out->setDefaultFont(font);
    // Pictures load from their local files, as in the editing view.
    out->setHtml(paper.Html(THtmlForm::Content));
    return out;
}

std::unique_ptr<IPvQjPrintPreviewForm> NewPrintForm(const TPvQjDefaultFontRec& fonts, QWidget* host)
{
    // The library's own copy of the registry starts empty: it gets the program's print form.
    if (!PvQjPrintPreviewFactory())
        TfrmPvQjPrintPreview::Register();
    return PvQjPrintPreviewFactory()(fonts, host);
}

} // namespace pvhtml
