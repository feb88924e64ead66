// HTML import as the editor does it: decoded, read aside by the converter, inserted at the caret of an
// editor's document and laid out.
#include "editor/PvQjHTMLConverter.h"
#include "fuzz/FuzzSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::ensureApplication();
    // Tables up to the default cells, or nested to the default depth, take seconds to lay out here and
    // far longer under the sanitizers: smaller limits keep each input quick and still reach them.
    pvfuzz::limitOnce([](pv::TPvInputLimits& l) {
        l.TableCells = 2000;
        l.TableDepth = 4;
    });
    TPvQjHTMLConverter conv;
    // The editor gives every picture an image, a placeholder when it has none to read.
    conv.ImportPictures = [](const QStringList& sources, const QString&) {
        QImage placeholder(8, 8, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        return QList<TPvQjHTMLPicture>(sources.size(), TPvQjHTMLPicture{placeholder, {}, {}, {}});
    };
    try {
        conv.ConvertHTMLText(TPvQjHTMLConverter::DecodeHTML(pvfuzz::bytes(data, size)));
    } catch (const EPvQjHTMLError&) {
        return 0;
    }
    QTextDocument editor;
    editor.setTextWidth(600);
    // The editor takes the pictures' images with the text, as its insertion of a document aside does.
    for (auto it = conv.Pictures().cbegin(); it != conv.Pictures().cend(); ++it)
        editor.addResource(QTextDocument::ImageResource, QUrl(it.key()), it->Image);
    QTextCursor at(&editor);
    at.insertText(QStringLiteral("before "));
    at.insertFragment(QTextDocumentFragment(conv.Document()));
    (void)editor.documentLayout()->documentSize();
    return 0;
}
