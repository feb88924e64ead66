// Links and pictures of the rich-text engine: link tags on text and pictures, pictures stored by
// reference, their tags, sizes, files and placeholders.
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjRVEditorShared.h"

#include "core/db/PvQjDataClasses.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjParallel.h"
#include "foundation/PvLinkOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

using namespace pvrveditor;

// ---- Links ----

QTextCharFormat TPvQjRVEditor::LinkFormat(const QTextCharFormat& base, const QString& tag, const QString& title) const
{
    QTextCharFormat f = base;
    // Loading a tag overwrites the one m_tags held before. Callers must therefore take what they
    // still need, such as the title, out of m_tags before they call this method; SetHyperlink and
    // InsertPictureAt both do.
    m_tags->LoadHyperlinkTag(tag);
    QString href;
    std::uint8_t kind = 0;
    m_tags->GetHyperlinkTarget(href, kind);
    f.setAnchor(true);
    f.setAnchorHref(href);
    // The tag text is what GetHyperlinkInfo later reads the link back from, while the anchor href
    // serves Qt's own handling. IsLinkFormat tests PvPropIsLink alone, so a format with the tag
    // but without this flag would not count as a link.
    f.setProperty(PvPropLinkTag, tag);
    f.setProperty(PvPropIsLink, true);
    if (title.isEmpty())
        f.clearProperty(PvPropHint);
    else
        f.setProperty(PvPropHint, title);
    // A picture keeps its format free of colour and underline. SetHyperlink makes the same
    // distinction when it takes a link away.
    if (!f.isImageFormat()) {
        f.setForeground(kLinkColor);
        f.setFontUnderline(true);
    }
    return f;
}

// Reads the link of the selection into the record, which is reset first. With no selection but a
// link at the caret, the method also changes the view: it selects the link's text, so that a later
// SetHyperlink acts on the link and not on the bare caret. It returns false when there is still
// nothing selected.
bool TPvQjRVEditor::GetHyperlinkInfo(TPvQjHyperlinkInfoRec& link)
{
    link = TPvQjHyperlinkInfoRec();
    QTextCursor c = Cursor();
    if (!c.hasSelection()) {
        // The link at the caret, or the one just before or after it.
        for (int pos : {c.position(), c.position() - 1}) {
            if (pos < 0)
                continue;
            QTextCursor probe(Document());
            probe.setPosition(pos);
            probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            const QTextCharFormat f = probe.charFormat();
            // Stepping over the end of a paragraph lands in the next block, whose formats say
            // nothing about a link at this caret, hence the block comparison.
            if (!IsLinkFormat(f) || probe.block() != c.block())
                continue;
            const QString tag = f.stringProperty(PvPropLinkTag);
            // Starts from the one character found and widens over fragments of this block with the
            // same tag, because a link with mixed formatting is stored as several fragments. With
            // fragments 10 to 13 and 13 to 15 and pos at 11, a becomes 10, while z goes from 12 to
            // 13 and then to 15.
            int a = pos, z = pos + 1;
            const QTextBlock b = c.block();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fa = frag.position(), fz = frag.position() + frag.length();
                if (frag.charFormat().stringProperty(PvPropLinkTag) != tag || !IsLinkFormat(frag.charFormat()))
                    continue;
                if (fz == a || (fa <= a && a < fz))
                    a = qMin(a, fa);
            }
            // Fragments come in document order, so each match moves z to its end and the next
            // fragment, which starts there, can match in turn.
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const int fa = frag.position(), fz = frag.position() + frag.length();
                if (frag.charFormat().stringProperty(PvPropLinkTag) == tag && IsLinkFormat(frag.charFormat()) &&
                    fa <= z && fz > z - 1)
                    z = qMax(z, fz);
            }
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            Control()->setTextCursor(c);
            break;
        }
    }
    link.Text = c.selectedText();
    if (!c.hasSelection())
        return false;
    const int start = c.selectionStart(), end = c.selectionEnd();
    const QTextBlock first = Document()->findBlock(start);
    const bool several = SpansItems(c);
    QTextCursor one(Document());
    // A cursor's charFormat describes the character before its position, so the probe ends one
    // past the first selected character.
    one.setPosition(start);
    one.setPosition(start + 1, QTextCursor::KeepAnchor);
    // 1 stands for a selection over several items, 3 for a picture and 2 for text. The last two
    // are told apart by the first selected character.
    link.SelectionKind = several ? 1 : one.charFormat().isImageFormat() ? 3 : 2;
    for (QTextBlock b = first; b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // The selection is half open: a fragment that only touches its start or its end is
            // left out. Each linked fragment inside it is read into the same record.
            if (frag.position() >= end || frag.position() + frag.length() <= start)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (!IsLinkFormat(f))
                continue;
            m_tags->ReadLinkTag(f.stringProperty(PvPropLinkTag), link);
        }
    return true;
}

// Three outcomes: a record with text and a tag replaces the selection by that text, a tag without
// text turns the selected characters into a link as they stand, and an empty tag strips the link
// from them.
void TPvQjRVEditor::SetHyperlink(const TPvQjHyperlinkInfoRec& link)
{
    const QString tag = m_tags->BuildHyperlinkTag(link);
    // The title has to be read now, while m_tags still holds the tag just built, since LinkFormat
    // loads the tag anew and the change below may run once for each of several formats.
    const QString title = m_tags->GetString(QStringLiteral("title"));
    QTextCursor c = Cursor();
    if (!link.Text.isEmpty() && !tag.isEmpty()) {
        c.insertText(link.Text, LinkFormat(Control()->currentCharFormat(), tag, title));
        Control()->setTextCursor(c);
        LeaveLink();
        return;
    }
    ApplyCharChange(c, [&](QTextCharFormat& f) {
        if (tag.isEmpty()) {
            f.setAnchor(false);
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(PvPropLinkTag);
            f.clearProperty(PvPropIsLink);
            f.clearProperty(PvPropHint);
            if (!f.isImageFormat()) {
                // LinkFormat replaced the text's own colour and did not keep it, so the text ends
                // up with no colour set instead of its earlier one.
                f.clearForeground();
                f.setFontUnderline(false);
            }
        } else {
            f = LinkFormat(f, tag, title);
        }
    });
}

void TPvQjRVEditor::RemoveHyperlink()
{
    // Relies on two things about a default record: its Text is empty, and BuildHyperlinkTag makes
    // an empty tag of it, which selects the clearing branch of SetHyperlink.
    SetHyperlink(TPvQjHyperlinkInfoRec());
}

bool TPvQjRVEditor::OpenLink(const QString& tagText)
{
    m_tags->LoadHyperlinkTag(tagText);
    const TPvQjEditorTagType type = m_tags->GetTagType();
    QString href;
    std::uint8_t kind = 0;
    m_tags->GetHyperlinkTarget(href, kind);
    // Trimmed before the tests below, so that a space in front of # or / does not send the link
    // down another branch.
    href = href.trimmed();
    if (type == ttLinkBookmark || href.startsWith(QLatin1Char('#'))) {
        // A target of "#intro" and a bookmark tag with the plain target "intro" both look for the
        // bookmark "intro". A missing bookmark gives false and leaves the caret where it was.
        const QString name = href.startsWith(QLatin1Char('#')) ? href.mid(1) : href;
        QTextCursor at;
        if (!FindBookmark(name, at))
            return false;
        GoToBookmark(name);
        return true;
    }
    const QUrl url(href);
    // The kind of tag does not decide alone: a file URL or an absolute path is handled as a file
    // even under another tag type, and so has to pass the checks below.
    if (type == ttLinkFile || url.isLocalFile() || href.startsWith(QLatin1Char('/'))) {
        // Only a plain file that cannot run: no program, script or desktop entry.
        const QString path = url.isLocalFile() ? url.toLocalFile() : href;
        const QFileInfo fi(path);
        // isFile and isExecutable follow a symbolic link to its target, so the link itself needs a
        // test of its own.
        if (!fi.exists() || !fi.isFile() || fi.isSymLink() || fi.isExecutable() ||
            fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    }
    return pv::openOutsideLink(href);
}

// ---- Pictures ----

bool TPvQjRVEditor::ReadPictureRecord(const QTextCharFormat& format, TPvQjArticlePictureRec& rec)
{
    // The record is reset even when the result is false, so a caller cannot be left with the
    // values of an earlier picture.
    rec = TPvQjArticlePictureRec();
    if (!format.isImageFormat() || ItemKind(format) == ikVideo)
        return false;
    const QTextImageFormat img = format.toImageFormat();
    const QImage image = Document()->resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
    TPvQjPictureItemView item;
    item.Tag = format.stringProperty(PvPropItemName);
    item.Linked = IsLinkFormat(format);
    item.LinkTag = format.stringProperty(PvPropLinkTag);
    item.OriginalHeight = image.height();
    item.OriginalWidth = image.width();
    // A format without a size means that the picture is shown at its natural size, so the size of
    // the stored image is reported. With an image of 640 by 480 and only a width of 320 set, the
    // record gets 320 by 480.
    item.Height = img.height() > 0 ? int(img.height()) : item.OriginalHeight;
    item.Width = img.width() > 0 ? int(img.width()) : item.OriginalWidth;
    return m_tags->ReadPictureItem(item, rec);
}

bool TPvQjRVEditor::GetSelectedPicture(TPvQjArticlePictureRec& picture)
{
    QTextCursor c = Cursor();
    QTextCursor probe(Document());
    // With a selection only its first character is looked at. With a bare caret the character
    // after it is tried first and then the one before it, so a picture is found from either side.
    const int pos = c.hasSelection() ? c.selectionStart() : c.position();
    probe.setPosition(pos);
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    if (!probe.charFormat().isImageFormat() && !c.hasSelection() && pos > 0) {
        probe.setPosition(pos - 1);
        probe.setPosition(pos, QTextCursor::KeepAnchor);
    }
    return ReadPictureRecord(probe.charFormat(), picture);
}

namespace {

// Decodes by content (or by the given format); any thread.
QImage DecodeImage(const QString& fileName, const QByteArray& format, int width, int height)
{
    // The result is never null, because Placeholder draws at least 8 by 8 pixels. The width and
    // height serve the placeholder only; a decoded image comes back at its own size. A missing
    // file with 0 by 0 gives 32 by 32.
    QImage image;
    if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        reader.setDecideFormatFromContent(true);
        if (!format.isEmpty())
            reader.setFormat(format);
        image = reader.read();
    }
    // A missing or unreadable picture shows a placeholder at its size.
    return image.isNull() ? Placeholder(width > 0 ? width : 32, height > 0 ? height : 32) : image;
}

QByteArray DetectFormat(const QString& fileName)
{
    // Empty when no detector is set or there is no file, which leaves the format to the reader.
    // The detector is one object for the whole process, and ResolvePictures calls it before its
    // parallel part starts.
    return Detector() && !fileName.isEmpty() ? Detector()(fileName).toLower().toLatin1() : QByteArray();
}

} // namespace

QImage TPvQjRVEditor::LoadImageFile(const QString& fileName, int width, int height)
{
    return DecodeImage(fileName, DetectFormat(fileName), width, height);
}

QString TPvQjRVEditor::AddImageResource(const QImage& image)
{
    // The counter only grows, so a new picture does not take over the resource name of one already
    // in the text. ResolvePictures lifts it above the numbers found in a document.
    const QString name = QStringLiteral("pvimg:%1").arg(m_nextImage++);
    Document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

QImage TPvQjRVEditor::ResolveItemImage(const QTextImageFormat& format)
{
    return LoadImageFile(ResolveItemFile(format), int(format.width()), int(format.height()));
}

// Finds the local file behind an item from its tag and the engine's handlers; an empty result
// leads to a placeholder. The tag is loaded into m_tags, whose former content is lost. The
// fromOutside flag restricts only files named by the tag itself, not those a handler returns.
QString TPvQjRVEditor::ResolveItemFile(const QTextImageFormat& format, bool fromOutside, QSize* storedSize)
{
    // A file named by the tag itself; from outside only one in the program's pictures cache.
    const auto named = [&] {
        const QString file = m_tags->GetString(QStringLiteral("src"));
        if (!fromOutside || file.isEmpty())
            return file;
        // Canonical paths have links and ".." resolved, so the comparison is between real places,
        // and a file that does not exist gives an empty path and is refused. The added slash keeps
        // a sibling folder out: with a cache named "pics", a file in "pics2" does not match.
        const QString cache = QFileInfo(PicturesCacheFolder()).canonicalFilePath();
        const QString canonical = QFileInfo(file).canonicalFilePath();
        return !cache.isEmpty() && canonical.startsWith(cache + QLatin1Char('/')) ? canonical : QString();
    };
    const QString tag = format.stringProperty(PvPropItemName);
    // A video is recognised by the item kind and not by its tag, so the kind must be set on the
    // format before this call, as InsertVideo does.
    if (ItemKind(format) == ikVideo) {
        bool found = false;
        TPvQjArticlePictureRec rec;
        if (m_onGetImageInfo)
            m_onGetImageInfo(-100001, found, rec);
        return found ? rec.Info.LocalFile : QString();
    }
    m_tags->LoadPictureTag(tag);
    const TPvQjEditorTagType type = m_tags->GetTagType();
    QString file;
    switch (type) {
    case ttImgLocalAlbum:
    case ttImgOnlineAlbum:
    case ttImgLocalLink: {
        const int id = m_tags->GetPictureId();
        // An id of 0 means that the tag refers to no stored entry, and the file it names is used
        // instead.
        if (id != 0) {
            bool found = false;
            TPvQjArticlePictureRec rec;
            if (m_onGetImageInfo)
                m_onGetImageInfo(id, found, rec);
            if (found)
                file = rec.Info.LocalFile;
            // Does not depend on found: an entry whose file is gone can still tell its size, which
            // ResolvePictures needs for the placeholder.
            if (storedSize && rec.Info.Width > 0 && rec.Info.Height > 0)
                *storedSize = QSize(rec.Info.Width, rec.Info.Height);
        } else {
            file = named();
        }
        break;
    }
    case ttImgWebLink: {
        TPvQjArticlePictureRec rec;
        if (m_onResolvePicture)
            m_onResolvePicture(m_tags->GetString(QStringLiteral("src")), 1, rec);
        file = rec.Info.LocalFile;
        break;
    }
    case ttImgInvalid:
        if (m_onGetPlaceholderPicture)
            m_onGetPlaceholderPicture(2, file);
        break;
    case ttEmoEmbed:
    case ttEmoLink: {
        IPvQjEmoticonInfo* emo = nullptr;
        if (m_onGetEmoticon)
            m_onGetEmoticon(m_tags->GetString(QStringLiteral("pvtpid")), emo);
        if (emo) {
            // The wrapper holds the emoticon while its file names are read. The local file is
            // preferred, and InsertEmoticon makes the same choice.
            auto held = pv::IntfPtr<IPvQjEmoticonInfo>::adopt(emo);
            file = held->GetLocalFile().isEmpty() ? held->GetPictureFile() : held->GetLocalFile();
        }
        break;
    }
    default:
        file = named();
        break;
    }
    return file;
}

// Gives each image name in the document a resource, in three steps: collect the files here, decode
// them in parallel, then add the images here. The handlers, m_tags and the document are touched
// only in the first and last steps.
void TPvQjRVEditor::ResolvePictures(QTextDocument* doc, bool fromOutside)
{
    // The handlers answer on this thread; the pictures decode on all cores.
    struct Job {
        QString name, file;
        QByteArray format;
        int width = 0, height = 0;
        QImage image;
    };
    std::vector<Job> jobs;
    QSet<QString> done;
    for (const QTextFormat& f : doc->allFormats()) {
        if (!f.isImageFormat())
            continue;
        const QTextImageFormat img = f.toImageFormat();
        const QString name = img.name();
        if (done.contains(name))
            continue;
        done.insert(name);
        // For "pvimg:12" the counter becomes at least 13. This comes before the check for an
        // existing image because names that are already loaded must not be given out again either.
        const int n = name.startsWith(QLatin1String("pvimg:")) ? name.mid(6).toInt() : 0;
        m_nextImage = qMax(m_nextImage, n + 1);
        const QVariant existing = doc->resource(QTextDocument::ImageResource, QUrl(name));
        // A placeholder is an image too, so once it is stored, a later pass over the same document
        // does not look for that file again.
        if (!existing.isNull() && !existing.value<QImage>().isNull())
            continue;
        // A picture shown at its own size whose file is gone keeps the size its entry stored.
        QSize stored;
        const QString file = ResolveItemFile(img, fromOutside, &stored);
        // The stored size starts as -1 by -1. If neither the format nor the entry knows a size,
        // the negative value goes on to DecodeImage, which then uses 32.
        const int width = img.width() > 0 ? int(img.width()) : stored.width();
        const int height = img.height() > 0 ? int(img.height()) : stored.height();
        jobs.push_back({name, file, DetectFormat(file), width, height, QImage()});
    }
    // Each call writes only the image of its own job and the vector no longer grows, so no lock is
    // needed.
    PvQjParallelFor(jobs.size(), [&](std::size_t i) {
        jobs[i].image = DecodeImage(jobs[i].file, jobs[i].format, jobs[i].width, jobs[i].height);
    });
    for (const Job& job : jobs)
        doc->addResource(QTextDocument::ImageResource, QUrl(job.name), job.image);
}

// Builds the tag, the image and the character format first and edits the text last. With replace
// set, the text stays as it is unless a picture follows the caret or starts the selection.
void TPvQjRVEditor::InsertPictureAt(const TPvQjArticlePictureRec& picture, bool select, bool replace)
{
    const QString tag = m_tags->BuildPictureTag(picture);
    const QString src = m_tags->GetString(QStringLiteral("src"));
    QString file = src;
    // For kinds 2 and 3 the source in the tag is not used as a file name: the picture's local file
    // is taken, or else the one that the handler finds for the source.
    if (picture.Info.Kind == 2 || picture.Info.Kind == 3) {
        file = picture.Info.LocalFile;
        if (file.isEmpty() && m_onResolvePicture) {
            TPvQjArticlePictureRec rec = picture;
            m_onResolvePicture(src, 1, rec);
            file = rec.Info.LocalFile;
        }
    }
    // Size and alignment are read from the picture tag while m_tags still holds it; the link
    // handling further down loads another tag.
    const int h = m_tags->GetInteger(QStringLiteral("height"), 0), w = m_tags->GetInteger(QStringLiteral("width"), 0);
    const QString align = m_tags->GetString(QStringLiteral("align")).toLower();
    const QImage image = LoadImageFile(file, w, h);
    QTextImageFormat f;
    f.setName(AddImageResource(image));
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, picture.Info.Kind >= 5 && picture.Info.Kind <= 6 ? ikEmoticon : ikPicture);
    if (w > 0)
        f.setWidth(w);
    if (h > 0)
        f.setHeight(h);
    if (align == QLatin1String("texttop") || align == QLatin1String("top"))
        f.setVerticalAlignment(QTextCharFormat::AlignTop);
    else if (align == QLatin1String("absmiddle") || align == QLatin1String("middle"))
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (align == QLatin1String("baseline"))
        f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    else if (align != QLatin1String("left") && align != QLatin1String("right"))
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    if (picture.Info.Link.LinkKind != 255) {
        // A copy, since the href may be rewritten and the caller's record is const.
        TPvQjHyperlinkInfoRec link = picture.Info.Link;
        if ((picture.Info.Kind == 0 || picture.Info.Kind == 4) && link.LinkKind == 4) {
            // Such a link points to the picture itself by its id: with Id 42 the address ends in
            // "P:42". It replaces the value of an href in any letter case and is appended if there
            // is none.
            const QString address = QStringLiteral("pvhttp://P:%1").arg(picture.Id);
            bool found = false;
            for (auto& p : link.Properties)
                if (p.Name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0)
                    p.Value = address, found = true;
            if (!found)
                link.Properties.append({QStringLiteral("href"), address});
        }
        const QString linkTag = m_tags->BuildHyperlinkTag(link);
        // The title belongs to the link tag just built. It is evaluated as an argument, so it is
        // read before LinkFormat loads the tag again.
        f = LinkFormat(f, linkTag, m_tags->GetString(QStringLiteral("title"))).toImageFormat();
    }
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (replace) {
        QTextCursor probe(Document());
        probe.setPosition(c.hasSelection() ? c.selectionStart() : c.position());
        probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (!probe.charFormat().isImageFormat()) {
            c.endEditBlock();
            return;
        }
        // The probe has the old picture selected, so the insertion below overwrites it. Edit
        // blocks belong to the document and not to the cursor, so the block opened before this
        // assignment is still closed by c.
        c = probe;
    }
    // Taken before the insertion moves the cursor. The picture is a single character, so it then
    // occupies at to at + 1.
    const int at = c.hasSelection() ? c.selectionStart() : c.position();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    if (select) {
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
    }
    Control()->setTextCursor(c);
}

void TPvQjRVEditor::InsertPicture(const TPvQjArticlePictureRec& picture, bool select)
{
    InsertPictureAt(picture, select, false);
}

void TPvQjRVEditor::ReplacePicture(const TPvQjArticlePictureRec& picture)
{
    InsertPictureAt(picture, false, true);
}

// Gives a new file to each picture whose tag has exactly this source. The cursor named edit only
// holds the edit block open, so that the changes made through other cursors form one undo step.
void TPvQjRVEditor::ReplacePictureFile(const QString& oldSource, const QString& newFile)
{
    QTextCursor edit(Document());
    edit.beginEditBlock();
    const QImage image = LoadImageFile(newFile, 0, 0);
    QString resource;
    // Only formats change in this loop and no text is added or removed, so the positions stay
    // valid throughout.
    for (const int pos : ImagePositions()) {
        const QTextCharFormat f = FormatOfChar(Document(), pos);
        m_tags->AssignTagText(f.stringProperty(PvPropItemName));
        if (m_tags->GetString(QStringLiteral("src")) != oldSource)
            continue;
        // The new file goes into an attribute of its own and src is not written. The image
        // resource is added at the first match and shared by the later ones.
        m_tags->SetString(QStringLiteral("pvtpfile"), newFile);
        if (resource.isEmpty())
            resource = AddImageResource(image);
        QTextImageFormat img = f.toImageFormat();
        img.setName(resource);
        img.setProperty(PvPropItemName, m_tags->GetTagText());
        // The displayed size follows the new image, so any scaling of the old picture is dropped.
        // An unreadable file leaves a placeholder of 32 by 32.
        img.setWidth(image.width());
        img.setHeight(image.height());
        QTextCursor c(Document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(img);
    }
    edit.endEditBlock();
}

void TPvQjRVEditor::InsertEmoticon(IPvQjEmoticonInfo* emoticon)
{
    if (!emoticon)
        return;
    const QString tag = m_tags->BuildEmoticonTag(emoticon);
    const QString file = emoticon->GetLocalFile().isEmpty() ? emoticon->GetPictureFile() : emoticon->GetLocalFile();
    const QImage image = LoadImageFile(file, 0, 0);
    QTextImageFormat f;
    f.setName(AddImageResource(image));
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, int(ikEmoticon));
    f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    // Unlike in InsertPictureAt, the size is always written, taken from the decoded image or its
    // placeholder.
    f.setWidth(image.width());
    f.setHeight(image.height());
    QTextCursor c = Cursor();
    c.beginEditBlock();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    Control()->setTextCursor(c);
}

void TPvQjRVEditor::InsertVideo(const TPvJInsertVideoRec& video)
{
    // No player here: the item shows the video placeholder at the tag's size.
    const QString tag = m_tags->BuildVideoTag(video.MovieURL, video.Height, video.Width);
    QTextImageFormat f;
    f.setProperty(PvPropItemName, tag);
    f.setProperty(PvPropItemKind, int(ikVideo));
    f.setWidth(video.Width);
    f.setHeight(video.Height);
    f.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    // Has to come after the kind and the size are set: ResolveItemImage picks the video branch by
    // the kind and draws the placeholder at the format's width and height.
    f.setName(AddImageResource(ResolveItemImage(f)));
    QTextCursor c = Cursor();
    c.beginEditBlock();
    c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    Control()->setTextCursor(c);
}
