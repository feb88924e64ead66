/*
 * Turns stored editor content into an HTML page or an RTF file, and gives pictures without a
 * readable tag a new one. SaveHTML and SaveRTF both start with LoadDocument, which replaces the
 * document, fills in missing pictures and swaps the marker font for the real one. SaveHTML then
 * runs the HTML writer, whose hooks call back for picture addresses, links and paragraph indents;
 * they share the picture list and the map of written files, which are reset for each page.
 * TagUnknownPictures loads nothing and works on the current document. Ids, file extensions and
 * unknown pictures are left to event handlers, and some of these throw when missing.
 */
#include "editor/PvJRichViewEdit.h"

#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjRTF.h"
#include "editor/PvQjRVEditorShared.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// The result is null when no image can be had under the item's name; its width and height are then
// 0.
QImage ItemImage(QTextDocument* doc, const QTextImageFormat& item)
{
    return doc->resource(QTextDocument::ImageResource, QUrl(item.name())).value<QImage>();
}

// Stands in for a picture that has no file of its own; its id replaces %1.
const QString kPlaceholder = QStringLiteral("pvhttp://P:%1");

} // namespace

TPvJRichViewEdit::TPvJRichViewEdit() : m_tags(pv::makeIntf<TPvQjEditorTagUtilsClass>()) {}

TPvJRichViewEdit::~TPvJRichViewEdit() = default;

// The document belongs to this object. LoadDocument replaces it, so a pointer taken before a load
// must not be used after it.
QTextDocument* TPvJRichViewEdit::GetEditor()
{
    if (!m_doc)
        m_doc = std::make_unique<QTextDocument>();
    return m_doc.get();
}

bool TPvJRichViewEdit::LoadDocument(QIODevice* stream)
{
    // A fresh document: no formats or pictures of the previous load remain.
    m_doc = std::make_unique<QTextDocument>();
    m_doc->setUndoRedoEnabled(false);
    // The stream is read from its start whatever its position; one that cannot seek fails and
    // leaves an empty document.
    if (!stream || !stream->seek(0))
        return false;
    try {
        // The reader gets the marker font, Font2. ApplyDefaultFont later looks for that same name
        // and size, so both steps must use the same DefaultFont.
        TPvQjEditorContent::Read(stream, m_doc.get(), {DefaultFont.Font2.Name, DefaultFont.Font2.Size, false});
    } catch (const EPvQjContentError&) {
        // Drops whatever was read before the error, so a failed load leaves an empty document.
        m_doc = std::make_unique<QTextDocument>();
        return false;
    }
    ResolvePictures();
    ApplyDefaultFont();
    return true;
}

void TPvJRichViewEdit::ResolvePictures()
{
    QTextDocument* doc = GetEditor();
    // The handler goes first, since only pictures still without an image afterwards get a
    // placeholder.
    if (OnResolvePictures)
        OnResolvePictures(doc);
    // Qt's layout loads a picture without an image by its name, as a file of the current folder.
    for (const QTextFormat& f : doc->allFormats()) {
        if (!f.isImageFormat())
            continue;
        const QTextImageFormat img = f.toImageFormat();
        if (!ItemImage(doc, img).isNull())
            continue;
        // A missing size becomes 32 and a large one is cut to 4000, so 5000 by 0 gives 4000 by 32.
        const int w = img.width() > 0 ? int(std::min(img.width(), 4000.0)) : 32;
        const int h = img.height() > 0 ? int(std::min(img.height(), 4000.0)) : 32;
        doc->addResource(QTextDocument::ImageResource, QUrl(img.name()), pvrveditor::Placeholder(w, h));
    }
}

void TPvJRichViewEdit::ApplyDefaultFont()
{
    QTextDocument* doc = GetEditor();
    QFont font = doc->defaultFont();
    if (!DefaultFont.Font1.Name.isEmpty())
        font.setFamily(DefaultFont.Font1.Name);
    if (DefaultFont.Font1.Size > 0)
        font.setPointSize(DefaultFont.Font1.Size);
    doc->setDefaultFont(font);
    // Runs stored with the marker font take the real one.
    const auto fromBGR = [](std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
    // Colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    const QColor marker = fromBGR(DefaultFont.Font2.Color), real = fromBGR(DefaultFont.Font1.Color);
    // New formats are set only after the walk, as they can split or join the runs being walked.
    // The noted positions stay right because no text changes.
    QList<QPair<QPair<int, int>, QTextCharFormat>> changes;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat f = it.fragment().charFormat();
            bool changed = false;
            // Qt may hold the family as a list or as a single name; of a list the first entry
            // counts.
            const QString family = f.hasProperty(QTextFormat::FontFamilies) ? f.fontFamilies().toStringList().value(0)
                                                                              : f.stringProperty(QTextFormat::FontFamily);
            if (!DefaultFont.Font2.Name.isEmpty() && family == DefaultFont.Font2.Name) {
                f.setFontFamilies(QStringList{DefaultFont.Font1.Name});
                changed = true;
            }
            // Only runs with a size of their own are compared; the others follow the document's
            // default font set above.
            if (f.hasProperty(QTextFormat::FontPointSize) && DefaultFont.Font1.Size > 0 &&
                qFuzzyCompare(f.fontPointSize(), qreal(DefaultFont.Font2.Size))) {
                f.setFontPointSize(DefaultFont.Font1.Size);
                changed = true;
            }
            // Links keep their colour even when it equals the marker.
            if (marker != real && f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() == marker &&
                !f.boolProperty(PvPropIsLink)) {
                f.setForeground(real);
                changed = true;
            }
            if (changed)
                changes.append({{it.fragment().position(), it.fragment().length()}, f});
        }
    for (const auto& [range, f] : changes) {
        QTextCursor c(doc);
        c.setPosition(range.first);
        c.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
        // The format is a full copy of the run's own with the changes added, so replacing the old
        // one loses no other property.
        c.setCharFormat(f);
    }
}

// For report.v2.html this gives report.v2_files beside the page, as only the last extension is
// dropped.
QString TPvJRichViewEdit::FilesFolder(const QString& htmlFile)
{
    const QFileInfo fi(htmlFile);
    return fi.absoluteDir().filePath(QStringLiteral("%1_files").arg(fi.completeBaseName()));
}

// Makes a file name of letters, digits, '-', '_' and '.': "pics/my cat.png?x=1" becomes "my_cat".
// The result may be empty, which callers must handle.
QString TPvJRichViewEdit::SafeBaseName(const QString& source)
{
    // The last segment of a path or address, without its extension and any query.
    QString name = QString(source).replace(u'\\', u'/').section(u'/', -1);
    name = name.section(u'?', 0, 0).section(u'#', 0, 0);
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot > 0)
        name.truncate(dot);
    QString safe;
    for (const QChar ch : name)
        safe += (ch.isLetterOrNumber() || ch == u'-' || ch == u'_' || ch == u'.') ? ch : QChar(u'_');
    // Leading dots go, so a name such as ".." ends up empty instead of pointing to the parent
    // folder.
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe.left(100);
}

QString TPvJRichViewEdit::GetNewGUID()
{
    if (!OnGetNewGUID)
        throw EPvJRichViewEditError(QStringLiteral("Unable to generate new GUID due to event not connected!"));
    QString text;
    OnGetNewGUID(true, text);
    return text;
}

QString TPvJRichViewEdit::GetImageExtension(QIODevice* stream, bool withDot)
{
    if (!OnIdentifyImageExtension)
        throw EPvJRichViewEditError(QStringLiteral("Unable to identify image extension due to event not connected!"));
    QString ext;
    OnIdentifyImageExtension(stream, ext);
    if (ext.isEmpty())
        throw EPvJRichViewEditError(QStringLiteral("Image extension cannot be empty!"));
    // The handler may answer with or without the dot: "png" and ".png" both give ".png" when
    // withDot is set, and "png" when it is not.
    if (!withDot && ext.startsWith(u'.'))
        ext.remove(0, 1);
    else if (withDot && !ext.startsWith(u'.'))
        ext.prepend(u'.');
    return ext;
}

// Writes the picture as PNG under a free name and returns the file's path, or an empty string when
// there is no image or the file cannot be written.
QString TPvJRichViewEdit::SaveItemPicture(const QTextImageFormat& item, const QString& name, const QString& folder)
{
    const QImage image = ItemImage(GetEditor(), item);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return QString();
    // Saving left the position at the end; the handler that identifies the format has to read from
    // the start.
    buffer.seek(0);
    // Only letters of a safe name reach the folder: nothing is written outside it.
    const QString ext = GetImageExtension(&buffer, true).section(u'/', -1).section(u'\\', -1);
    QString base = SafeBaseName(name);
    if (base.isEmpty())
        base = SafeBaseName(GetNewGUID());
    if (base.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    const QDir dir(folder);
    for (int n = 1; n < 10000; ++n) {
        // For "cat" the names tried are cat.png, cat-2.png and so on up to cat-9999.png, so
        // existing files are not overwritten.
        const QString file = dir.filePath(n == 1 ? base + ext : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(ext));
        if (QFileInfo::exists(file))
            continue;
        if (pvtextio::WriteNewFile(file, bytes))
            return file;
        // If the name is still free, the write failed for another reason and further numbers would
        // not help. If it exists now, it was taken in the meantime and the next number is tried.
        if (!QFileInfo::exists(file))
            return QString();
    }
    return QString();
}

// Fills the record from the item's tag or, without a tag, from the handler for unknown pictures.
// False means there is no usable record, and HTMLSaveImage then gives an empty address.
bool TPvJRichViewEdit::PictureFromItem(const QTextImageFormat& item, TPvQjArticlePictureRec& picture)
{
    picture = TPvQjArticlePictureRec();
    if (!item.isImageFormat() || item.intProperty(PvPropItemKind) == ikVideo)
        return false;
    TPvQjPictureItemView view;
    view.Tag = item.stringProperty(PvPropItemName);
    view.Linked = item.boolProperty(PvPropIsLink);
    view.LinkTag = item.stringProperty(PvPropLinkTag);
    if (view.Tag.isEmpty()) {
        if (!OnVerifyUnknownLinkPicture)
            return false;
        if (view.Linked) {
            picture.Info.Link.SelectionKind = 3;
            m_tags->ReadLinkTag(view.LinkTag, picture.Info.Link);
        }
        // The handler registers the written file: it has nothing else to know the picture by.
        const QString file = SaveItemPicture(item, QString(), ImagesFolder);
        if (file.isEmpty())
            return false;
        bool handled = false;
        OnVerifyUnknownLinkPicture(file, handled, 2, picture);
        if (!handled)
            QFile::remove(file); // nothing of a picture no one took stays behind
        return handled;
    }
    const QImage image = ItemImage(GetEditor(), item);
    view.OriginalHeight = image.height();
    view.OriginalWidth = image.width();
    // An item without a size of its own takes the image's, so an unset height on a 120 pixel high
    // image gives 120.
    view.Height = item.height() > 0 ? int(item.height()) : view.OriginalHeight;
    view.Width = item.width() > 0 ? int(item.width()) : view.OriginalWidth;
    return m_tags->ReadPictureItem(view, picture);
}

QString TPvJRichViewEdit::HTMLSaveImage(const QTextImageFormat& item, TPvQjHTMLAttributeList& extras)
{
    TPvQjArticlePictureRec rec;
    if (!PictureFromItem(item, rec))
        return QString();
    int index = -1;
    // A picture shown several times gets one entry in Pictures, found by its id.
    for (int i = 0; i < Pictures.size() && index < 0; ++i)
        if (Pictures[i].Id == rec.Id)
            index = i;
    if (index < 0) {
        Pictures.append(rec);
        index = int(Pictures.size() - 1);
    }
    if (!rec.Info.Title.isEmpty())
        extras.append({QStringLiteral("alt"), rec.Info.Title});
    // The kind decides the address: 0 and 4 get a file or the placeholder, 1 and 2 keep their
    // source, 5 and 6 ask for the emoticon's address by title and fall back to the title itself.
    switch (rec.Info.Kind) {
    case 0:
    case 4: {
        if (!SaveImagesToFolder)
            return kPlaceholder.arg(rec.Id);
        // One file per picture, however often it shows.
        const QString key = rec.Id != 0 ? QString::number(rec.Id) : item.name();
        auto known = m_written.constFind(key);
        if (known != m_written.constEnd())
            return *known;
        const QString folder = FilesFolder(HTMLFileName);
        const QString file = SaveItemPicture(item, rec.Info.Source, folder);
        // A failed write is not remembered, so the next showing of the same picture tries again.
        if (file.isEmpty())
            return kPlaceholder.arg(rec.Id);
        Pictures[index].Info.Source = file;
        // The page refers to the file relative to itself, as in report_files/cat.png, while
        // Pictures keeps the full path.
        const QString address = TPvQjHTMLWriter::RelativeAddress(QFileInfo(folder).fileName() + u'/' + QFileInfo(file).fileName());
        m_written.insert(key, address);
        return address;
    }
    case 1:
    case 2:
        return rec.Info.Source;
    case 5:
    case 6: {
        QString location;
        if (OnGetEmoticonURL)
            OnGetEmoticonURL(rec.Info.Title, location);
        return location.isEmpty() ? rec.Info.Title : location;
    }
    default:
        return QString();
    }
}

void TPvJRichViewEdit::ParagraphToHTML(const QTextBlock& block, QString& style)
{
    style = TPvQjHTMLWriter::IndentStyle(block.blockFormat().leftMargin());
    if (style.isEmpty())
        return;
    // Stays set once any paragraph of the page is indented; SaveHTML clears it before writing.
    IndentUsed = true;
}

void TPvJRichViewEdit::WriteHyperlink(const QString& tagText, bool forHTML, QString& target,
                                      TPvQjHTMLAttributeList& htmlExtras, QString& rtfExtras)
{
    // The whole tag is the target until an href entry replaces it, so a tag without one serves as
    // the address itself.
    target = tagText;
    htmlExtras.clear();
    rtfExtras.clear();
    // The entries are loaded into the shared m_tags object, which the loop below reads by index.
    m_tags->LoadHyperlinkTag(tagText);
    for (int i = 0; i < m_tags->GetCount(); ++i) {
        const QString name = m_tags->GetName(i).toLower(), value = m_tags->GetValueFromIndex(i);
        if (name == QLatin1String("pvttype"))
            continue;
        if (name == QLatin1String("href")) {
            target = value;
        } else if (forHTML) {
            // The writer escapes the value and drops names that are no attribute names.
            htmlExtras.append({m_tags->GetName(i), value});
        } else if (name == QLatin1String("title")) {
            // Backslash, braces and quotes would end or change the quoted RTF text, so each gets a
            // backslash: say "hi" becomes say \"hi\".
            QString escaped;
            for (const QChar ch : value) {
                if (ch == u'\\' || ch == u'{' || ch == u'}' || ch == u'"')
                    escaped += u'\\';
                escaped += ch;
            }
            rtfExtras += QStringLiteral(" \\o \"%1\"").arg(escaped);
        }
    }
}

bool TPvJRichViewEdit::SaveHTML(QIODevice* stream, const QString& fileName, std::uint32_t options, const QString& title)
{
    // Nothing is written, pictures included, when the page cannot be.
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isDir() || !LoadDocument(stream))
        return false;
    HTMLFileName = fileName;
    IndentUsed = false;
    // The options are packed by byte: the lowest asks for a style sheet, the second for picture
    // files, and bit 0x08 of the third for the middle part only. 0x080101 sets all three.
    SaveImagesToFolder = ((options >> 8) & 0xFF) != 0;
    Pictures.clear();
    m_written.clear();

    TPvQjHTMLWriterOptions o;
    o.StyleSheet = (options & 0xFF) != 0;
    o.MiddleOnly = ((options >> 16) & 0x08) != 0;
    o.PlainLinks = true;
    o.Title = title;
    o.SetDocumentFont(DefaultFont.Font1.Name, DefaultFont.Font1.Size, DefaultFont.Font1.Color);
    const QString folder = FilesFolder(fileName);
    if (o.StyleSheet)
        o.StyleSheetLink = TPvQjHTMLWriter::RelativeAddress(QFileInfo(folder).fileName() + QStringLiteral("/style.css"));
    TPvQjHTMLWriterHooks hooks;
    hooks.PictureAddress = [this](const QTextImageFormat& item, TPvQjHTMLAttributeList& extras) {
        return HTMLSaveImage(item, extras);
    };
    hooks.Link = [this](const QTextCharFormat& f, QString& target, TPvQjHTMLAttributeList& extras) {
        // The hook must pass a string for the RTF extras, but the page has no use for it.
        QString rtf;
        WriteHyperlink(f.stringProperty(PvPropLinkTag), true, target, extras, rtf);
    };
    hooks.ParagraphStart = [this](const QTextBlock& b, QString& style) { ParagraphToHTML(b, style); };
    TPvQjHTMLWriter writer(o, hooks);
    const QByteArray html = writer.Write(*GetEditor());
    // The page is written last: when the style sheet fails, the save ends before the page file is
    // touched.
    if (o.StyleSheet) {
        if (!QDir().mkpath(folder) ||
            !pvtextio::WriteFileReplacing(QDir(folder).filePath(QStringLiteral("style.css")), writer.StyleSheet().toUtf8()))
            return false;
    }
    return pvtextio::WriteFileReplacing(fileName, html);
}

// Shares only the loading with SaveHTML; Pictures and the map of written files are left as they
// are.
bool TPvJRichViewEdit::SaveRTF(QIODevice* stream, const QString& fileName)
{
    if (!LoadDocument(stream))
        return false;
    return pvtextio::WriteFileReplacing(fileName, PvQjWriteRTF(*GetEditor()));
}

void TPvJRichViewEdit::TagUnknownPictures()
{
    QTextDocument* doc = GetEditor();
    // Collected first: changing a format while walking would split the walked runs. Blocks run
    // through table cells in document order.
    QList<QPair<int, QTextImageFormat>> untagged;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || f.intProperty(PvPropItemKind) == ikVideo)
                continue;
            if (m_tags->LoadPictureTag(f.stringProperty(PvPropItemName)))
                continue;
            // Qt joins neighbouring characters of equal format into one run, so the same picture
            // twice in a row is one fragment of length 2. Each position gets its own entry and so
            // its own record.
            for (int i = 0; i < it.fragment().length(); ++i)
                untagged.append({it.fragment().position() + i, f.toImageFormat()});
        }
    for (auto& [pos, item] : untagged) {
        // The handler is required only once an untagged picture is found; a document without any
        // passes through without it.
        if (!OnVerifyUnknownLinkPicture)
            throw EPvJRichViewEditError(QStringLiteral("OnVerifyUnknownLinkPicture event handler not assigned!"));
        TPvQjArticlePictureRec rec;
        const QString file = SaveItemPicture(item, QString(), ImagesFolder);
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            bool handled = false;
            OnVerifyUnknownLinkPicture(item.stringProperty(PvPropItemName), handled, 2, rec);
        }
        item.setProperty(PvPropItemName, m_tags->BuildPictureTag(rec));
        QTextCursor c(doc);
        c.setPosition(pos);
        // One character is selected, the picture itself. Only its format changes, so the positions
        // collected for later pictures stay right.
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(item);
    }
}
