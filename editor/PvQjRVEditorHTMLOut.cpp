// HTML export of the rich-text engine: local pages (simplified or with a style sheet), the publishing
// page, the halves at the read-more marker, and the HTML kinds of file export.
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "editor/PvJRichViewEdit.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjHTMLWriter.h"
#include "editor/PvQjRVEditor.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>

namespace {

const QString kPlaceholder = QStringLiteral("pvhttp://P:%1");

// Restores a flag whatever way the export ends.
struct TFlagScope {
    bool& flag;
    // The value set at the end is the one given to the constructor, not the one the flag had
    // before. A second scope on the same flag inside the first would therefore leave it at its own
    // "after" value.
    bool restore;
    TFlagScope(bool& f, bool during, bool after) : flag(f), restore(after) { flag = during; }
    ~TFlagScope() { flag = restore; }
    // A copy would set the flag back a second time when it ends, so copying is ruled out.
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
};

// A tag value read as a flag: anything but a false text counts as set.
bool TagFlag(const QString& value)
{
    // Text that cannot be converted counts as set unless it is empty, so a value like "maybe" is
    // true.
    try {
        return TPvQjEditorTagUtilsClass::TagTextToBool(value);
    } catch (const EConvertError&) {
        return !value.isEmpty();
    }
}

} // namespace

// Returns the page as bytes and, as a side effect, leaves its collected pictures in m_collected.
// Each call clears that list first, so a caller that wants it must copy it before the next export.
QByteArray TPvQjRVEditor::EngineHTML(const QTextDocument& doc, const QString& fileName, bool simplified)
{
    m_collected.clear();
    TPvQjHTMLWriterOptions o;
    o.StyleSheet = !simplified;
    o.ParagraphTags = PvQjHTMLParagraphTags();
    o.MiddleOnly = m_middleOnly;
    o.PlainLinks = simplified;
    o.SetDocumentFont(m_fonts.Font1.Name, m_fonts.Font1.Size, m_fonts.Font1.Color);

    // Pictures are placed in the folder of the page, which is why the page's name is needed
    // although the page itself is not written here.
    const QDir outDir = QFileInfo(fileName).absoluteDir();
    QHash<QString, QString> written; // picture Id (or resource) -> file written beside the page
    // Publishing writes each picture once beside the page under a free "img" name.
    const auto writePicture = [&](const QTextImageFormat& item, int id) -> QString {
        // Pictures without an Id are told apart by their resource name; keyed by the number, they
        // would all share "0" and the first one's file.
        const QString key = id != 0 ? QString::number(id) : item.name();
        auto known = written.constFind(key);
        if (known != written.constEnd())
            return *known;
        // The body is looked up in the editor's own document, not in doc, so the image names in
        // doc must be known there.
        const QImage image = Document()->resource(QTextDocument::ImageResource, QUrl(item.name())).value<QImage>();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // An empty address is the answer for every failure: no body, no encoding, no free name or
        // no file.
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return QString();
        // Files already in the folder are never overwritten: with "img1.png" and "img2.png"
        // present, the next picture becomes "img3.png". A failed write ends the search instead of
        // trying the next number.
        for (int n = 1; n < 100000; ++n) {
            const QString name = QStringLiteral("img%1.png").arg(n);
            const QString file = outDir.filePath(name);
            if (QFileInfo::exists(file))
                continue;
            if (!pvtextio::WriteNewFile(file, bytes))
                return QString();
            const QString address = TPvQjHTMLWriter::RelativeAddress(name);
            // Only a picture that was really written is remembered, so a failed one is tried again
            // at its next use.
            written.insert(key, address);
            return address;
        }
        return QString();
    };

    TPvQjHTMLWriterHooks hooks;
    // Besides returning the address, this adds the size and the title as attributes. Sizes of zero
    // or less are left out, and a picture whose record cannot be read gets no address.
    hooks.PictureAddress = [&](const QTextImageFormat& item, TPvQjHTMLAttributeList& extras) -> QString {
        TPvQjArticlePictureRec rec;
        if (!ReadPictureRecord(item, rec))
            return QString();
        if (rec.Info.Width > 0)
            extras.append({QStringLiteral("width"), QString::number(rec.Info.Width)});
        if (rec.Info.Height > 0)
            extras.append({QStringLiteral("height"), QString::number(rec.Info.Height)});
        if (!rec.Info.Title.isEmpty())
            extras.append({QStringLiteral("alt"), rec.Info.Title});
        switch (rec.Info.Kind) {
        case 0:
        case 4: {
            // A picture used several times is collected once, by Id. Collecting does not depend on
            // publishing, and SaveHTMLForPublish needs the list as well.
            if (m_collectPictures) {
                bool known = false;
                for (const auto& p : m_collected)
                    known |= p.Id == rec.Id;
                if (!known)
                    m_collected.append(rec);
            }
            return m_publishing ? writePicture(item, rec.Id) : kPlaceholder.arg(rec.Id);
        }
        case 1:
        case 2:
            // A web picture keeps its web address in a local page.
            return m_publishing ? writePicture(item, rec.Id) : rec.Info.Source;
        case 5:
        case 6: {
            QString address;
            // Without a handler the address is empty; with one that finds nothing, the title takes
            // its place.
            if (!m_onGetEmoticonLink)
                return address;
            // m_tags is shared by the hooks, so the item's tag must be loaded right before its
            // values are read.
            m_tags->AssignTagText(item.stringProperty(PvPropItemName));
            m_onGetEmoticonLink(m_tags->GetString(QStringLiteral("pvtpid")), address);
            return address.isEmpty() ? rec.Info.Title : address;
        }
        default:
            return QString();
        }
    };
    // Turns the stored link tag into the target and the attributes of the link. The internal
    // pvttype entry is skipped, OpenNew becomes a target attribute when it is set, and everything
    // else passes through under its own name.
    hooks.Link = [&](const QTextCharFormat& f, QString& target, TPvQjHTMLAttributeList& extras) {
        m_tags->LoadHyperlinkTag(f.stringProperty(PvPropLinkTag));
        for (int i = 0; i < m_tags->GetCount(); ++i) {
            const QString name = m_tags->GetName(i), value = m_tags->GetValueFromIndex(i);
            if (name == QLatin1String("pvttype"))
                continue;
            // Only href is compared without regard to case; "opennew" would be treated as an
            // ordinary attribute.
            if (name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
                target = value;
            else if (name == QLatin1String("OpenNew")) {
                if (TagFlag(value))
                    extras.append({QStringLiteral("target"), QStringLiteral("_blank")});
            } else
                extras.append({name, value}); // the writer escapes values and drops bad names
        }
    };
    // Wraps the markup made so far, so the coloured element goes around it. When there is no
    // background brush, the markup is left as it is and the result is false.
    hooks.Highlight = [](const QTextCharFormat& f, QString& markup) {
        if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
            return false;
        markup = QStringLiteral("<font style=\"background-color: %1\">").arg(TPvQjHTMLWriter::ColorText(f.background().color())) + markup +
                 QStringLiteral("</font>");
        return true;
    };
    hooks.Video = [&](const QTextImageFormat& item, QString& markup) {
        if (!m_onGetVideoHTML)
            return false;
        m_tags->AssignTagText(item.stringProperty(PvPropItemName));
        // The handler takes the height before the markup and the width after it; the two are
        // easily swapped. Empty markup counts as no answer.
        m_onGetVideoHTML(m_tags->GetVideoURL(), m_tags->GetVideoHeight(), markup, m_tags->GetVideoWidth());
        return !markup.isEmpty();
    };
    // The indentation joins the paragraph element's own style.
    hooks.ParagraphStart = [](const QTextBlock& b, QString& style) {
        style = TPvQjHTMLWriter::IndentStyle(b.blockFormat().leftMargin());
    };
    // The hooks refer to locals of this function, so the writer has to finish before the function
    // returns and must not be kept.
    return TPvQjHTMLWriter(o, hooks).Write(doc);
}

// Only pages with a style sheet pass through the tidy handler; simplified ones are written just as
// the engine made them. A failed write throws, so callers need no result to check.
void TPvQjRVEditor::WriteEngineHTML(const QTextDocument& doc, const QString& fileName, bool simplified)
{
    QByteArray bytes = EngineHTML(doc, fileName, simplified);
    if (!simplified && m_onTidyHTML) {
        QString text = QString::fromUtf8(bytes);
        m_onTidyHTML(1, text, 0);
        bytes = text.toUtf8();
    }
    if (!pvtextio::WriteFileReplacing(fileName, bytes))
        throw EPvQjEditorError(QStringLiteral("The HTML file \"%1\" could not be written.").arg(fileName));
}

TPvQjArticlePictureArray TPvQjRVEditor::SaveHTML(const QString& fileName, bool simplified)
{
    TPvQjArticlePictureArray pictures;
    RunOnMain([&] {
        CreateControl();
        // Publishing is off, so no picture files are written: local pictures get placeholder
        // addresses, and the returned records tell the caller which picture each number stands
        // for.
        const TFlagScope publishing(m_publishing, false, false);
        WriteEngineHTML(*Document(), fileName, simplified);
        // The list is copied here, before another export can clear it.
        pictures = m_collected;
    });
    return pictures;
}

// Only bit 3 of flags is read: 9 exports the middle part alone, 7 exports the whole page. A page
// that cannot be written returns false, while a failure in the step after it throws.
bool TPvQjRVEditor::SaveHTMLForPublish(const QString& fileName, std::uint8_t flags)
{
    bool ok = false;
    TPvQjArticlePictureArray pictures;
    {
        const TFlagScope middle(m_middleOnly, (flags & 8) != 0, false);
        RunOnMain([&] {
            CreateControl();
            // With publishing on, pictures are written as files beside the page and addressed by
            // their names.
            const TFlagScope publishing(m_publishing, true, false);
            ok = pvtextio::WriteFileReplacing(fileName, EngineHTML(*Document(), fileName, true));
            pictures = m_collected;
        });
    }
    if (!ok)
        return false;
    // The companion step is optional: when it cannot be bound, the page stays as written and the
    // result is still true. It works on the finished file, so it must come after the write, and
    // its error leaves that file in place.
    auto properties = pv::bindExport<IPvLkHTMLExtendedProperties>(QStringLiteral("PvLkHTMLTask"),
                                                                   QStringLiteral("GetHTMLExtendedProperties"));
    QString error;
    if (properties && !properties->ApplyExtendedProperties(fileName, TPvLkHTMLExtendedPropertiesRec{pictures}, error))
        throw EPvQjEditorError(error);
    return true;
}

// Returns false and writes nothing when there is no marker. Otherwise both files are written in
// turn, and an error in the second leaves the first on disk.
bool TPvQjRVEditor::SaveHTMLSplitAtReadMore(const QString& beforeFile, const QString& afterFile, bool simplified)
{
    bool found = false;
    RunOnMain([&] {
        CreateControl();
        // The halves are exported one after the other and each clears the list, so collecting is
        // off for the time being and turned on again afterwards.
        const TFlagScope collect(m_collectPictures, false, true);
        const TFlagScope publishing(m_publishing, false, false);
        QTextCursor marker;
        if (!FindReadMore(marker))
            return;
        found = true;
        // Each half is exported from a document of its own; the article itself stays untouched.
        QTextCursor head(Document());
        head.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
        head.setPosition(0);
        head.setPosition(marker.selectionStart(), QTextCursor::KeepAnchor);
        QTextCursor tail(Document());
        tail.setPosition(marker.selectionEnd());
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        const QList<QPair<QTextCursor, QString>> halves{{head, beforeFile}, {tail, afterFile}};
        for (const auto& [range, file] : halves) {
            QTextDocument part;
            // A new document has Qt's default font, so the article's is copied to keep text
            // without a font of its own looking the same.
            part.setDefaultFont(Document()->defaultFont());
            // A marker at the very start or end gives an empty half; its file is still written, as
            // a page without content.
            if (range.hasSelection())
                QTextCursor(&part).insertFragment(range.selection());
            WriteEngineHTML(part, file, simplified);
        }
    });
    return found;
}

// The control is made at its first use and kept. The handlers below look up the editor's own
// events when they are called, so events attached later still take effect.
TPvJRichViewEdit& TPvQjRVEditor::ConversionControl()
{
    if (m_richViewEdit)
        return *m_richViewEdit;
    auto helper = std::make_shared<TPvJRichViewEdit>();
    // Pictures without a tag are written here before they are registered.
    helper->ImagesFolder = PicturesCacheFolder();
    helper->OnGetNewGUID = [](bool noHyphens, QString& text) { text = NewGUIDText(noHyphens); };
    helper->OnIdentifyImageExtension = [](QIODevice* stream, QString& ext) {
        // Reading the format moves the stream, so the position is put back for whoever reads the
        // picture next.
        const qint64 at = stream->pos();
        QImageReader reader(stream);
        ext = QString::fromLatin1(reader.format()).toLower();
        stream->seek(at);
        if (ext == QLatin1String("jpeg"))
            ext = QStringLiteral("jpg");
    };
    helper->OnDownloadPicture = [this](const QString& url, QString& localFile) {
        TPvQjArticlePictureRec rec;
        if (m_onResolvePicture)
            m_onResolvePicture(url, 1, rec);
        localFile = rec.Info.LocalFile;
    };
    helper->OnVerifyUnknownLinkPicture = [this](const QString& tag, bool& handled, std::uint8_t reason,
                                                TPvQjArticlePictureRec& rec) {
        if (m_onRegisterPicture)
            m_onRegisterPicture(tag, handled, reason, rec);
    };
    // Content without picture bodies shows its pictures as this editor would.
    helper->OnResolvePictures = [this](QTextDocument* doc) { ResolvePictures(doc); };
    helper->OnGetEmoticonURL = [this](const QString& name, QString& location) {
        if (m_onGetEmoticonLink)
            m_onGetEmoticonLink(name, location);
    };
    // The member is set last, so an exception during the setup leaves no half-prepared control
    // behind for the next call.
    m_richViewEdit = std::move(helper);
    return *m_richViewEdit;
}

bool TPvQjRVEditor::ExportHTML(const QString& fileName, std::uint8_t kind, const QByteArray& content, const QString& title)
{
    bool ok = false;
    RunOnMain([&] {
        TPvJRichViewEdit& helper = ConversionControl();
        // The control is reused between calls, so the font is handed over each time in case it has
        // changed.
        helper.DefaultFont = m_fonts;
        // QBuffer needs an array it may change, and content is const.
        QByteArray copy = content;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        // Whole pages with their pictures written beside them, with or without a style sheet.
        const std::uint32_t options = (kind == 6 ? 1u : 0u) | (1u << 8) | (4u << 16);
        ok = helper.SaveHTML(&in, fileName, options, title);
    });
    return ok;
}
