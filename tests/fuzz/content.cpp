// The editor's stored content, as the content import and the clipboard read it: read aside, inserted into
// an editor's document, laid out and saved back; what was saved must read again.
#include "editor/PvQjEditorContent.h"
#include "fuzz/FuzzSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QUrl>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

const TPvQjContentWriteOptions kOptions{QStringLiteral("Marker Font"), 10, true};

// As the editor resolves them: a picture the stream carries no image for shows a placeholder.
void ResolvePictures(QTextDocument& doc)
{
    QImage placeholder(8, 8, QImage::Format_RGB32);
    placeholder.fill(Qt::gray);
    for (const QTextFormat& f : doc.allFormats())
        if (f.isImageFormat()) {
            const QUrl name(f.toImageFormat().name());
            if (doc.resource(QTextDocument::ImageResource, name).value<QImage>().isNull())
                doc.addResource(QTextDocument::ImageResource, name, placeholder);
        }
}

bool ReadInto(const QByteArray& bytes, QTextDocument& doc)
{
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    try {
        TPvQjEditorContent::Read(&in, &doc, kOptions);
        return true;
    } catch (const EPvQjContentError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::ensureApplication();
    // Tables up to the default cells, or nested to the default depth, take seconds to lay out here and
    // far longer under the sanitizers: smaller limits keep each input quick and still reach them.
    pvfuzz::limitOnce([](pv::TPvInputLimits& l) {
        l.TableCells = 2000;
        l.TableDepth = 4;
    });
    QTextDocument aside;
    if (!ReadInto(pvfuzz::bytes(data, size), aside))
        return 0;
    ResolvePictures(aside);
    QTextDocument editor;
    editor.setTextWidth(600);
    QTextCursor(&editor).insertText(QStringLiteral("before "));
    QTextCursor at(&editor);
    at.movePosition(QTextCursor::End);
    at.insertFragment(QTextDocumentFragment(&aside));
    // The editor takes the pictures' images with the text, as its insertion of a document aside does.
    ResolvePictures(editor);
    aside.setTextWidth(600);
    (void)aside.documentLayout()->documentSize();
    (void)editor.documentLayout()->documentSize();
    QByteArray saved;
    {
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        TPvQjEditorContent::Write(&aside, &out, kOptions);
    }
    QTextDocument again;
    pvfuzz::check(ReadInto(saved, again));
    return 0;
}
