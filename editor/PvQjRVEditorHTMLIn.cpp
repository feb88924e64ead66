// HTML into the engine: whole documents, pages at the caret and pages joined around the read-more
// marker; and the pictures that imported files bring in their bodies.
#include "editor/PvQjRVEditor.h"

#include "core/PvJLibGraphics.h"
#include "core/binder/PvJBinders.h"
#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjHTMLConverter.h"
#include "editor/PvQjParallel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <thread>
#include <vector>

namespace {


bool IsWebAddress(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Only a relative path to a file inside the page's folder (its subfolders included); absolute paths,
// other schemes, ".." and links leading out give nothing.
QString LocalSource(const QString& source, const QString& folder)
{
    // With no folder there is nothing to resolve a relative path against, so no local file is ever
    // accepted for such a page.
    if (folder.isEmpty())
        return QString();
    QString written = source.trimmed();
    // Backslashes become slashes before parsing, so that "..\a.png" splits into parts like
    // "../a.png" and meets the same check below.
    written.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QUrl url(written);
    // A drive path falls out here too: "C:/pics/a.png" parses with the scheme "c". A source like
    // "//server/a.png" has no scheme but does have a host.
    if (!url.isValid() || !url.scheme().isEmpty() || !url.host().isEmpty())
        return QString();
    // The path is decoded before it is checked, so an escaped ".." is seen as "..". The query and
    // fragment are not part of it: "a.png?x=1" looks for "a.png".
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return QString();
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QString();
    // Canonical paths have their symbolic links resolved and are empty for files that do not
    // exist, so one comparison covers both a missing file and a link that leads elsewhere.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(QDir(folder).absoluteFilePath(path));
    const QString canonical = file.canonicalFilePath();
    // The slash added to the root matters: with the root "/pages/art", the file
    // "/pages/art2/x.png" would otherwise pass as being inside it.
    if (root.isEmpty() || canonical.isEmpty() || !file.isFile() || !canonical.startsWith(root + QLatin1Char('/')))
        return QString();
    return canonical;
}

// Gives a null image for an empty name and for a file that cannot be decoded. ImportPictures
// relies on that: a null image is its only sign of failure.
QImage ReadImage(const QString& fileName)
{
    if (fileName.isEmpty())
        return QImage();
    QImageReader reader(fileName);
    // The format comes from the content, so a JPEG file named "a.png" is still read.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

QString TPvQjRVEditor::PicturesCacheFolder()
{
    // A service that is absent or throws gives an empty folder name rather than an error. Callers
    // must treat the empty name as "no cache"; RegisterImportedPictures then registers nothing.
    try {
        pv::IntfPtr<IPvSystemService> service;
        BindSystemService(service);
        QString folder;
        if (service)
            service->GetCachePicturesDir(folder);
        return folder;
    } catch (const std::exception&) {
        return QString();
    }
}

// The engine's answers to the converter's hooks, and the steps every HTML entry shares.
struct TPvQjHTMLImport {
    // Builds the engine's own link tag for the target and lets LinkFormat merge it into the
    // character format the converter is working on. The tool tip already in that format is handed
    // over again so that it is kept.
    static void ReadHyperlink(TPvQjRVEditor& ed, const QString& target, QTextCharFormat& format)
    {
        TPvQjHyperlinkInfoRec link;
        link.LinkKind = GetLinkTargetKind(target);
        link.Properties = {{QStringLiteral("href"), target}};
        format = ed.LinkFormat(format, ed.m_tags->BuildHyperlinkTag(link), format.toolTip());
    }

    // Returns one picture for each source, in the order of the sources. It works in three passes:
    // the names are resolved on the calling thread, the files are decoded in parallel, and then
    // the tags are built one after another, because the handlers and the tag builder of the editor
    // are shared.
    static QList<TPvQjHTMLPicture> ImportPictures(TPvQjRVEditor& ed, const QStringList& sources,
                                                  const QString& folder)
    {
        // The handlers answer on this thread; the files decode on all cores.
        QList<TPvQjHTMLPicture> out(sources.size());
        // A source without a file still adds an empty name, so files[i], sources[i] and out[i]
        // stay in step.
        QStringList files;
        for (const QString& source : sources) {
            QString file;
            if (IsWebAddress(source)) {
                // Web pictures come as local copies through the download event.
                TPvQjArticlePictureRec got;
                // Without a handler, or when it supplies no file, LocalFile names nothing to read
                // and the address ends up with the placeholder below.
                if (ed.m_onResolvePicture)
                    ed.m_onResolvePicture(source, 1, got);
                file = got.Info.LocalFile;
            } else {
                file = LocalSource(source, folder);
            }
            files << file;
        }
        // Each task writes only its own element of out, and the list is not resized meanwhile, so
        // the tasks need no lock.
        PvQjParallelFor(std::size_t(files.size()), [&](std::size_t i) { out[i].Image = ReadImage(files[i]); });

        QString placeholder;
        bool placeholderAsked = false;
        // The handler is asked at most once per import, and only when some picture is missing. The
        // name it gives is kept in placeholder for the pictures that follow.
        const auto placeholderImage = [&] {
            if (!placeholderAsked && ed.m_onGetPlaceholderPicture)
                ed.m_onGetPlaceholderPicture(2, placeholder);
            placeholderAsked = true;
            return ed.LoadImageFile(placeholder, 110, 110);
        };
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString& source = sources[i];
            TPvQjHTMLPicture& p = out[i];
            TPvQjArticlePictureRec rec;
            rec.Info.Link.LinkKind = 255;
            // The kind chosen here decides what a later export does in EngineHTML: kind 2 keeps
            // its web address in a local page, kind 4 is written as a numbered placeholder address
            // and collected, and kind 7 gets no address at all.
            if (IsWebAddress(source)) {
                rec.Info.Kind = 2;
                rec.Info.Source = source;
                rec.Info.Properties = {{QStringLiteral("src"), source}};
                if (!p.Image.isNull()) {
                    p.File = files[i];
                    rec.Info.LocalFile = p.File;
                } else {
                    // The failed-download placeholder keeps the address, so a later download can replace it.
                    p.Image = placeholderImage();
                    rec.Info.LocalFile = placeholder.isEmpty() ? PvQjFailedPictureName : placeholder;
                    rec.DownloadState = 2;
                }
            } else if (!p.Image.isNull()) {
                p.File = files[i];
                rec.Info.Kind = 4;
                rec.Info.Title = QFileInfo(p.File).fileName();
                rec.Info.Source = p.File;
                rec.Info.LocalFile = p.File;
                rec.Info.Properties = {{QStringLiteral("src"), p.File}};
            } else {
                // Missing or refused: a placeholder that names the source as written and loads nothing.
                p.Image = placeholderImage();
                rec.Info.Kind = 7;
                rec.Info.Title = QFileInfo(QUrl(source).path()).fileName();
                rec.Info.Source = source;
                rec.Info.Properties = {{QStringLiteral("src"), source}};
            }
            // The size is read only now, when p.Image is final, so a missing picture records the
            // size of its placeholder image. The two appends must also follow the branches above,
            // which assign Properties as a whole and would drop earlier entries.
            rec.Info.OriginalHeight = rec.Info.Height = p.Image.height();
            rec.Info.OriginalWidth = rec.Info.Width = p.Image.width();
            rec.Info.Properties.append({QStringLiteral("height"), QString::number(p.Image.height())});
            rec.Info.Properties.append({QStringLiteral("width"), QString::number(p.Image.width())});
            p.Tag = ed.m_tags->BuildPictureTag(rec);
        }
        return out;
    }

    // Reads a page (a file or, with an empty name, html) aside; throws EPvQjHTMLError.
    static void Convert(TPvQjRVEditor& ed, TPvQjHTMLConverter& conv, const QString& fileName, const QString& html)
    {
        // Relative sizes of the page (headings, font sizes 1 to 7) follow the display font.
        QFont font(ed.m_fonts.Font1.Name);
        // Qt accepts only point sizes above zero; without a usable size the font keeps its default
        // one.
        if (ed.m_fonts.Font1.Size > 0)
            font.setPointSize(ed.m_fonts.Font1.Size);
        conv.SetViewerFont(font);
        // Both hooks hold a reference to the editor and must be in place before the conversion
        // starts. The converter keeps them afterwards, so it must not outlive the editor.
        conv.ReadHyperlink = [&ed](const QString& target, QTextCharFormat& f) { ReadHyperlink(ed, target, f); };
        conv.ImportPictures = [&ed](const QStringList& sources, const QString& folder) {
            return ImportPictures(ed, sources, folder);
        };
        if (fileName.isEmpty())
            conv.ConvertHTMLText(html);
        else
            conv.ConvertHTMLFile(fileName);
    }

    // Pictures whose file is the Src of an entry of the list take that entry's tag.
    static void TagPictures(TPvQjRVEditor& ed, const TPvQjHTMLConverter& conv, const TPvQjArticlePictureArray& list)
    {
        // This has to run after Convert, which fills the pictures and the document, and before the
        // document is inserted, because it changes only the converter's own copy.
        if (list.isEmpty())
            return;
        // Maps the image name used in the document to its new tag. Pictures that match no entry
        // are left out and keep the tag from ImportPictures.
        QHash<QString, QString> tags;
        for (auto it = conv.Pictures().cbegin(); it != conv.Pictures().cend(); ++it) {
            const TPvQjHTMLPicture& p = it.value();
            for (const TPvQjArticlePictureRec& entry : list) {
                const QString& src = entry.Info.Source;
                if (src.isEmpty())
                    continue;
                // The entry may give the address as the page wrote it, the resolved file, or
                // another spelling of that file's path, which is why its canonical form is
                // compared as well. The first matching entry wins.
                if (src == p.Source || (!p.File.isEmpty() && (src == p.File || QFileInfo(src).canonicalFilePath() == p.File))) {
                    tags.insert(it.key(), ed.m_tags->BuildPictureTag(entry));
                    break;
                }
            }
        }
        if (tags.isEmpty())
            return;
        QTextDocument* doc = conv.Document();
        // Edits are collected first and applied after the walk, because changing a format can
        // split or merge fragments and so upset the iterators in use.
        std::vector<std::pair<int, QTextCharFormat>> edits;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QTextCharFormat f = it.fragment().charFormat();
                if (!f.isImageFormat() || !tags.contains(f.toImageFormat().name()))
                    continue;
                f.setProperty(PvPropItemName, tags.value(f.toImageFormat().name()));
                // Equal images standing side by side share one fragment, and each takes one
                // character. A fragment at position 10 with length 3 gives edits at 10, 11 and 12.
                for (int i = 0; i < it.fragment().length(); ++i)
                    edits.emplace_back(it.fragment().position() + i, f);
            }
        for (const auto& [pos, f] : edits) {
            QTextCursor c(doc);
            c.setPosition(pos);
            c.setPosition(pos + 1, QTextCursor::KeepAnchor);
            // setCharFormat replaces the whole format, so f must be the complete original with
            // only the tag changed; a format holding just the tag would lose the image name.
            c.setCharFormat(f);
        }
    }
};

// The file is converted aside before the document is touched, so a page that cannot be read
// returns false and leaves the article as it was, even with clearFirst.
bool TPvQjRVEditor::InsertHTMLFile(const QString& fileName, bool clearFirst)
{
    TPvQjHTMLConverter conv;
    try {
        TPvQjHTMLImport::Convert(*this, conv, fileName, QString());
    } catch (const EPvQjHTMLError&) {
        return false;
    }
    QTextCursor c = Cursor();
    // Clearing and inserting share one edit block, so a single undo brings the old content back.
    c.beginEditBlock();
    if (clearFirst) {
        c.select(QTextCursor::Document);
        c.removeSelectedText();
    }
    InsertAsideDocument(*conv.Document(), c);
    c.endEditBlock();
    Control()->setTextCursor(c);
    return true;
}

// Replaces the whole article with the given page text, in one undo step, and puts the caret at the
// start. Unlike InsertHTML it turns a conversion error into a false result.
bool TPvQjRVEditor::LoadHTML(const QString& html)
{
    bool ok = false;
    RunOnMain([&] {
        CreateControl();
        TPvQjHTMLConverter conv;
        try {
            TPvQjHTMLImport::Convert(*this, conv, QString(), html);
        } catch (const EPvQjHTMLError&) {
            // This leaves only the lambda; ok is still false and nothing in the document has
            // changed.
            return;
        }
        QTextCursor c(Document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        InsertAsideDocument(*conv.Document(), c);
        c.endEditBlock();
        Control()->moveCursor(QTextCursor::Start);
        ok = true;
    });
    return ok;
}

// EPvQjHTMLError is not caught here, unlike in InsertHTMLFile. It is thrown before the edit block
// opens, so the article is unchanged when it is.
void TPvQjRVEditor::InsertHTML(const QString& fileName, const TPvQjArticlePictureArray& pictures)
{
    RunOnMain([&] {
        CreateControl();
        TPvQjHTMLConverter conv;
        TPvQjHTMLImport::Convert(*this, conv, fileName, QString());
        TPvQjHTMLImport::TagPictures(*this, conv, pictures);
        QTextCursor c = Cursor();
        c.beginEditBlock();
        InsertAsideDocument(*conv.Document(), c);
        c.endEditBlock();
        Control()->setTextCursor(c);
    });
}

// The first page goes in at the caret, but the marker and the second page go to the end of the
// document. Text that stood after the caret therefore ends up before the marker.
void TPvQjRVEditor::InsertHTMLFragments(const QString& beforeFile, const QString& afterFile,
                                        const TPvQjArticlePictureArray& pictures)
{
    RunOnMain([&] {
        CreateControl();
        // Both pages are read before anything changes; then one undo step.
        TPvQjHTMLConverter before, after;
        TPvQjHTMLImport::Convert(*this, before, beforeFile, QString());
        TPvQjHTMLImport::Convert(*this, after, afterFile, QString());
        TPvQjHTMLImport::TagPictures(*this, before, pictures);
        TPvQjHTMLImport::TagPictures(*this, after, pictures);
        QTextCursor c = Cursor();
        c.beginEditBlock();
        InsertAsideDocument(*before.Document(), c);
        // An earlier marker, whether from the article or brought in by the first page, is removed
        // before the new one is added, since FindReadMore reports only the first it meets.
        QTextCursor marker;
        if (FindReadMore(marker))
            marker.removeSelectedText();
        c.movePosition(QTextCursor::End);
        // The marker stands in a paragraph of its own between the two parts.
        if (!c.block().text().isEmpty())
            c.insertBlock();
        // InsertObject writes at the control's caret and knows nothing of c, so the caret is moved
        // here first and c is read back afterwards.
        Control()->setTextCursor(c);
        InsertObject(PvObjReadMore, PvQjIntroTag, ikReadMore);
        c = Cursor();
        c.insertBlock();
        InsertAsideDocument(*after.Document(), c);
        // An edit block belongs to the document, not to one cursor, so this closes the block
        // opened above although c has been assigned anew since.
        c.endEditBlock();
        Control()->setTextCursor(c);
    });
}

// Works on a document still aside and rewrites only the tags of its pictures. A picture with a
// usable body is saved as a PNG file and offered to the register handler, whose record gives the
// new tag.
void TPvQjRVEditor::RegisterImportedPictures(QTextDocument& aside)
{
    // Each picture is registered once, from its body, into the pictures cache; what cannot be
    // registered becomes a missing picture instead of loading the file its tag names.
    QString cache;
    bool cacheAsked = false;
    QHash<QString, QString> tags; // image name -> new tag
    // As in TagPictures, the new formats wait here until the walk is over, one entry per image
    // character.
    std::vector<std::pair<int, QTextCharFormat>> edits;
    for (QTextBlock b = aside.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat() || f.intProperty(PvPropItemKind) != ikPicture)
                continue;
            const QString tag = f.stringProperty(PvPropItemName);
            if (m_tags->LoadPictureTag(tag) && m_tags->GetTagType() == ttImgWebLink)
                continue; // a web picture comes by its address through the download event
            // Images with the same name share one body and so one registration: the second use
            // finds its tag in the map and writes no second file.
            const QString name = f.toImageFormat().name();
            if (!tags.contains(name)) {
                QString newTag;
                const QImage body = aside.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
                if (!body.isNull() && m_onRegisterPicture) {
                    if (!cacheAsked) {
                        cache = PicturesCacheFolder();
                        cacheAsked = true;
                    }
                    // Without a cache folder the file name stays empty, nothing is written and the
                    // picture becomes a missing one below.
                    const QString file = cache.isEmpty() ? QString()
                                                         : QDir(cache).filePath(NewGUIDText(true) + QStringLiteral(".png"));
                    // The file must exist before the handler is called, because the handler is
                    // given only its name.
                    if (!file.isEmpty() && pvtextio::WriteNewFile(file, TPvJLibGraphics::PngBytes(body))) {
                        bool found = false;
                        TPvQjArticlePictureRec rec;
                        m_onRegisterPicture(file, found, 2, rec);
                        if (found)
                            newTag = m_tags->BuildPictureTag(rec);
                        else
                            QFile::remove(file); // nothing of an unregistered picture stays behind
                    }
                }
                if (newTag.isEmpty()) {
                    // The tag is loaded again because m_tags is one shared object that may have
                    // been used for something else since the first load. Changing only pvttype
                    // keeps the tag's other values.
                    m_tags->LoadPictureTag(tag);
                    m_tags->SetString(QStringLiteral("pvttype"),
                                      TPvQjEditorTagUtilsClass::TagTypeName(ttImgInvalid));
                    newTag = m_tags->GetTagText();
                }
                tags.insert(name, newTag);
            }
            f.setProperty(PvPropItemName, tags.value(name));
            for (int i = 0; i < it.fragment().length(); ++i)
                edits.emplace_back(it.fragment().position() + i, f);
        }
    for (const auto& [pos, f] : edits) {
        QTextCursor c(&aside);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
}
