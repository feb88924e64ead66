// One picture item read by the engine, by its conversion helper and by the HTML editor's document gives
// one record: the same tag, link and sizes read the same everywhere.
#include "EditorTestSupport.h"

#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"
#include "editor/PvJRichViewEdit.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTagUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

// Turns a record into one line of text, so that a single comparison covers all these fields and a
// failure shows both records in full. A field that is not written here is not compared.
QString Describe(const TPvQjArticlePictureRec& r)
{
    // The list's order is kept, so two readers must also agree on the order of the attributes.
    const auto pairs = [](const TPvQjHTMLPropertiesArray& list) {
        QStringList out;
        for (const auto& p : list)
            out << p.Name + u'=' + p.Value;
        return out.join(u',');
    };
    const auto& i = r.Info;
    const auto& l = i.Link;
    // Each arg call fills the lowest numbered markers still left, so the calls must stay in the
    // order of the numbers.
    return QStringLiteral("id %1 state %2 photo %3 title [%4] key [%5] file [%6] source [%7] kind %8 mode %9 "
                          "size %10x%11 of %12x%13 shortcut [%14] props [%15] link %16/%17/%18 [%19] [%20]")
        .arg(r.Id).arg(r.DownloadState).arg(i.PhotoId).arg(i.Title, i.Key, i.LocalFile, i.Source)
        .arg(i.Kind).arg(i.SizeMode).arg(i.Width).arg(i.Height).arg(i.OriginalWidth).arg(i.OriginalHeight)
        .arg(i.Shortcut, pairs(i.Properties))
        .arg(l.SelectionKind).arg(l.Linked).arg(l.LinkKind).arg(l.Target, pairs(l.Properties));
}

// Searches depth first, the node itself before its children, and so finds the first picture in
// document order. The result points into the tree and is valid only as long as the document lives.
const pvhtml::THtmlNode* FindImg(const pvhtml::THtmlNode& n)
{
    if (n.is("img"))
        return &n;
    for (const auto& c : n.children)
        if (const pvhtml::THtmlNode* found = FindImg(*c))
            return found;
    return nullptr;
}

} // namespace

// Each case takes one tag through three ways: set on an item in the engine, saved and loaded again
// by the helper, and written as HTML and parsed. The engine's record is the measure for the other
// two.
TEST(PictureReaders, EngineHelperAndHTMLEditorReadOneRecord)
{
    struct Case {
        const char* name;
        QString tag;
        QString linkTag; // empty: not on a link
        QString href;    // the link's address, as the HTML holds it
        QString src;     // the picture's address, as the HTML holds it
        // Needed beside the comparison of the readers, which would also pass if all three made the
        // same mistake.
        QString expected; // a part of the record all must read
    };
    // What a tag name fills depends on the type. In the first case PvtPid=4 is the record's id and
    // pvtdbpid=12 the photo; in the emoticon pvtpid=12 gives both photo and key; in the web
    // picture pvtpid=3 is the id and the photo stays 0. The names are found whatever their case,
    // as PVTTYPE and SRC show.
    const Case cases[] = {
        {"names in capitals, on a link to the original",
         QStringLiteral("PVTTYPE=imgLocalLink|pvtversion=1|PvtPid=4|pvtdbpid=12|pvtpfile=/p/a.png|SRC=/p/a.png"),
         QStringLiteral("pvttype=linkOrigin|href=[PvLTO]http://o.example/a.jpg"),
         QStringLiteral("[PvLTO]http://o.example/a.jpg"), QStringLiteral("/p/a.png"),
         QStringLiteral("id 4 state 0 photo 12 title [] key [] file [/p/a.png] source [/p/a.png] kind 4")},
        {"an emoticon shown from its address",
         QStringLiteral("pvttype=emoLink|pvtversion=1|pvtpid=12|name=smile|shortcut=:)|emolink=http://e.example/s.gif"),
         QString(), QString(), QStringLiteral("http://e.example/s.gif"),
         QStringLiteral("photo 12 title [smile] key [12] file [] source [http://e.example/s.gif] kind 5")},
        {"a web picture not downloaded",
         QStringLiteral("pvttype=imgWebLink|pvtversion=1|pvtpid=3|src=http://w.example/p.jpg|height=30"),
         QStringLiteral("pvttype=linkURL|href=http://w.example/|target=_blank"), QStringLiteral("http://w.example/"),
         QStringLiteral("http://w.example/p.jpg"), QStringLiteral("id 3 state 0 photo 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine: a 40 by 30 picture shown at its own size.
        Engine e;
        QTextImageFormat item;
        item.setProperty(PvPropItemKind, int(ikPicture));
        item.setProperty(PvPropItemName, c.tag);
        // The link sits on the picture's own format, as a flag and a tag, whereas the HTML below
        // puts it on an element around the picture.
        if (!c.linkTag.isEmpty()) {
            item.setProperty(PvPropIsLink, true);
            item.setProperty(PvPropLinkTag, c.linkTag);
        }
        // The size of 40 by 30 must match the width and height in the HTML below, since Describe
        // compares both.
        InsertBarePicture(QTextCursor(e.doc()), QStringLiteral("pvimg:77"), QSize(40, 30), item);
        // The picture takes up one character of the document. The cursor has to be put on it
        // first, because GetSelectedPicture works on the selection.
        e.setCursor(1, 0);
        TPvQjArticlePictureRec engine;
        ASSERT_TRUE(e.ed->GetSelectedPicture(engine));

        // The conversion helper, over the same content.
        QByteArray content = ContentWithBodies(e.doc());
        // QBuffer works on the byte array itself and does not copy it, so content has to stay
        // alive and unchanged while the helper loads.
        QBuffer in(&content);
        in.open(QIODevice::ReadOnly);
        TPvJRichViewEdit helper;
        ASSERT_TRUE(helper.LoadDocument(&in));
        QTextImageFormat loaded;
        // Qt keeps an inline picture as a text fragment with an image format, so every fragment of
        // every block is looked at. The document has one picture; with more, the last would win.
        for (QTextBlock b = helper.GetEditor()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    loaded = it.fragment().charFormat().toImageFormat();
        ASSERT_TRUE(loaded.isImageFormat());
        TPvQjArticlePictureRec converted;
        ASSERT_TRUE(helper.PictureFromItem(loaded, converted));

        // The HTML editor's document, with the picture as its stored form writes it.
        QString img = QStringLiteral("<img src=\"%1\" height=\"30\" width=\"40\" data-pvtag=\"%2\">")
                          .arg(pvhtml::EscapeAttribute(c.src), pvhtml::EscapeAttribute(c.tag));
        // The tags go into quoted attributes and are escaped for that. Passing img in the same arg
        // call as the others keeps percent signs in its text from being taken for markers.
        if (!c.linkTag.isEmpty())
            img = QStringLiteral("<a href=\"%1\" data-pvlink=\"%2\">%3</a>")
                      .arg(pvhtml::EscapeAttribute(c.href), pvhtml::EscapeAttribute(c.linkTag), img);
        pvhtml::TPvLkHTMLDocument doc;
        doc.Parse(QStringLiteral("<p>") + img + QStringLiteral("</p>"));
        const pvhtml::THtmlNode* node = FindImg(doc.Root());
        ASSERT_TRUE(node);
        TPvQjArticlePictureRec html;
        // ReadPicture is given just the img node, yet the link's fields are compared too, so it
        // has to find the surrounding anchor from there. The document must therefore still exist.
        ASSERT_TRUE(pvhtml::ReadPicture(*node, html));

        const QString one = Describe(engine);
        EXPECT_TRUE(one.contains(c.expected)) << one.toStdString();
        // Compared as std::string so that gtest prints readable text when the records differ.
        EXPECT_EQ(Describe(converted).toStdString(), one.toStdString()) << "the conversion helper";
        EXPECT_EQ(Describe(html).toStdString(), one.toStdString()) << "the HTML editor";
    }
}
