/*
 * Sets up what the editor tests share: Engine starts a real editor on a visible widget, and the
 * helper functions make one-colour pictures, picture records and stored content for it. A test
 * creates an Engine, edits through ed or moves the caret with setCursor, then reads the result
 * from doc() or cursor(), or passes it through save() and load(). Fonts() feeds both Engine and
 * ContentWithBodies, so content made either way starts from the same defaults.
 */
#pragma once
// A shown engine on a host window, with small generated pictures in a temporary folder.
#include "editor/PvQjRVEditor.h"
#include "common/TestSupport.h"
#include "editor/PvQjEditorContent.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace edtest {

inline TPvQjDefaultFontRec Fonts()
{
    TPvQjDefaultFontRec f;
    f.Font1 = {QStringLiteral("DejaVu Sans"), 11, 0x000000};
    f.Font2 = {QStringLiteral("Tahoma"), 10, 0x000000};
    return f;
}

struct Engine {
    // Declared before ed, so it is destroyed after it: the editor's reference is released while
    // its host widget still exists.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<TPvQjRVEditor> ed = pv::makeIntf<TPvQjRVEditor>();
    Engine()
    {
        // info keeps only a pointer to this local, so it must stay alive until Initialize has
        // returned.
        const TPvQjDefaultFontRec fonts = Fonts();
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        ed->Initialize(info);
        host->resize(640, 480);
        host->show();
        ed->SetHostWindow(host.get());
    }
    QTextEdit* edit() const { return ed->Control(); }
    QTextDocument* doc() const { return ed->Document(); }
    QTextCursor cursor() const { return edit()->textCursor(); }
    // A negative anchor just places the caret. Otherwise the selection runs from anchor with the
    // caret at pos: setCursor(7, 4) selects characters 4 to 6.
    void setCursor(int pos, int anchor = -1)
    {
        QTextCursor c(doc());
        c.setPosition(anchor < 0 ? pos : anchor);
        if (anchor >= 0)
            c.setPosition(pos, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    QByteArray save()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ed->SaveToStream(&buffer);
        return bytes;
    }
    void load(const QByteArray& bytes, bool editable = true)
    {
        // QBuffer wants a pointer to a non-const array, hence the copy.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        ed->LoadContent(&buffer, editable);
    }
};

// A picture of its own colour and size inserted at c, carrying only what format holds (no tag by default).
inline void InsertBarePicture(QTextCursor c, const QString& name, QSize size, QTextImageFormat format = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The image is registered under the name before the format refers to it, so the document can
    // find it as soon as it is inserted.
    c.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    format.setName(name);
    c.insertImage(format);
}

// The stored content of doc with its picture bodies.
inline QByteArray ContentWithBodies(QTextDocument* doc)
{
    QByteArray content;
    QBuffer out(&content);
    out.open(QIODevice::WriteOnly);
    TPvQjEditorContent::Write(doc, &out, {Fonts().Font2.Name, Fonts().Font2.Size, true});
    return content;
}

inline QString MakePicture(const pvtest::TempFolder& dir, const QString& name, int w, int h, const char* format,
                           QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    const QString path = dir.file(name);
    image.save(path, format);
    return path;
}

// A width or height of 0 leaves that property out, so src is then the only entry and sits at index
// 0.
inline TPvQjArticlePictureRec LocalPicture(const QString& file, int w = 0, int h = 0)
{
    TPvQjArticlePictureRec r;
    r.Info.Kind = 4;
    r.Info.LocalFile = file;
    r.Info.Properties = {{QStringLiteral("src"), file}};
    if (w > 0)
        r.Info.Properties.append({QStringLiteral("width"), QString::number(w)});
    if (h > 0)
        r.Info.Properties.append({QStringLiteral("height"), QString::number(h)});
    return r;
}

// A PNG of one colour, as a file or a document would carry it.
inline QByteArray PngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

} // namespace edtest
