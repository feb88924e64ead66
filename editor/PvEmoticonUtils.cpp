/*
 * Loads two sets of emoticons from the image resource, keeps copies of their pictures in one
 * folder, and looks emoticons up by id, name, shortcut, file name, path or web address. The folder
 * must be set before ReloadEmoticons, because MakeEmoticonInfo builds the picture paths from it
 * and writes the files. The Find methods lead to Search, which asks the first set before the
 * second through SearchSet. The GetWebURL methods walk the loaded sets directly and touch no
 * files. Without an image resource both sets stay empty and lookups find nothing.
 */
#include "editor/PvEmoticonUtils.h"

#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString TPvEmoticonUtils::BaseURLOption = QStringLiteral("EMO_BASE_URL");
const QString TPvEmoticonUtils::OldBaseURLOption = QStringLiteral("EMO_OLD_BASE_URL");

namespace {

pv::IntfPtr<IPvLkImageResIntf> boundImageRes()
{
    pv::IntfPtr<IPvLkImageResIntf> res;
    BindImageRes(res);
    return res;
}

// A picture already written with these bytes needs no new copy.
bool SameFileContent(const QString& fileName, const QByteArray& bytes)
{
    // Comparing sizes first rejects a picture of another length without reading it.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

// The pictures are copies that a search writes again when one is missing: no flush to disk needed.
void WritePicture(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    // A partly written file is removed because SearchSet tests only whether the file exists and
    // would accept the fragment as the picture.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) != bytes.size()) {
        file.close();
        file.remove();
    }
}

// A missing task, missing options and a failed read all give an empty string, which the web
// address methods treat as no base address.
QString textOption(IPvQjDBTask* task, const QString& code)
{
    if (!task)
        return QString();
    auto options = task->Options();
    if (!options)
        return QString();
    TPvQjExecResultRec r;
    const QString v = options->GetText(code, QString(), r);
    return r.Failed ? QString() : v.trimmed();
}

} // namespace

TPvEmoticonUtils::TPvEmoticonUtils(IPvQjDBTask* DBTask, const QString& Folder)
    : TPvEmoticonUtils(DBTask, Folder, boundImageRes())
{
}

TPvEmoticonUtils::TPvEmoticonUtils(IPvQjDBTask* DBTask, const QString& Folder, pv::IntfPtr<IPvLkImageResIntf> ImageRes)
    : FDBTask(DBTask), FImageRes(std::move(ImageRes))
{
    FBaseURL = textOption(DBTask, BaseURLOption);
    FOldBaseURL = textOption(DBTask, OldBaseURLOption);
    QDir().mkpath(Folder);
    SetEmoticonFolder(Folder);
    ReloadEmoticons();
}

TPvEmoticonUtils::~TPvEmoticonUtils()
{
    FFirstSet.clear();
    FSecondSet.clear();
    FImageRes = nullptr;
}

// No reload is needed: web addresses are put together from these values on each call and are not
// stored in the emoticons.
void TPvEmoticonUtils::SetWebBaseURLs(const QString& current, const QString& older)
{
    FBaseURL = current.trimmed();
    FOldBaseURL = older.trimmed();
}

// Stores an absolute, cleaned path without a trailing slash, the form FindByLocalFile compares
// with; "/a/b/../c/" becomes "/a/c". Emoticons already loaded keep their old paths until
// ReloadEmoticons runs.
void TPvEmoticonUtils::SetEmoticonFolder(const QString& Folder)
{
    QString full = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    if (full.size() > 1 && full.endsWith(QLatin1Char('/')))
        full.chop(1);
    FEmoticonFolder = full;
}

void TPvEmoticonUtils::ReloadEmoticons()
{
    FFirstSet.clear();
    FSecondSet.clear();
    LoadSet(true);
    LoadSet(false);
}

pv::IntfPtr<IPvQjEmoticonInfo> TPvEmoticonUtils::MakeEmoticonInfo(IPvLkIconInfo* icon)
{
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetId(icon->GetId());
    emo->SetFlags(0);
    emo->SetLabel(icon->GetLabel());
    emo->SetNames(icon->GetNames());
    emo->SetFileName(icon->GetFileName());
    emo->SetShortcut(icon->GetShortcut());
    emo->SetRemark(icon->GetRemark());
    emo->SetNumber1(icon->GetNumber1());
    emo->SetNumber2(icon->GetNumber2());
    // Only a plain file name may name the file in our folder.
    const QString name = QFileInfo(icon->GetFileName()).fileName();
    // For "smile.png" both names agree and the path is the folder plus "/smile.png". For
    // "sub/smile.png" the plain name differs from the full one, so the path stays empty and no
    // picture is written.
    const QString file = name.isEmpty() || name != icon->GetFileName() ? QString() : FEmoticonFolder + QLatin1Char('/') + name;
    emo->SetLocalFile(file);
    emo->SetPictureFile(file);
    if (!file.isEmpty()) {
        QByteArray picture;
        QBuffer out(&picture);
        out.open(QIODevice::WriteOnly);
        // A file with the same bytes is left untouched, so a reload rewrites only missing or
        // changed pictures. When the resource supplies no data, the path stays set although the
        // file may not exist.
        if (icon->GetPictureData(&out) && !SameFileContent(file, picture))
            WritePicture(file, picture);
    }
    auto* image = new QBuffer();
    image->open(QIODevice::ReadWrite);
    icon->GetImageData(image);
    // Writing leaves the position at the end; readers of the image would get nothing without going
    // back to the start.
    image->seek(0);
    emo->SetImage(image);
    return pv::IntfPtr<IPvQjEmoticonInfo>(emo.get());
}

// Appends to the set without clearing it, so ReloadEmoticons empties both first to avoid
// duplicates. Null icons are skipped, which lets the loops over the sets use each entry unchecked.
void TPvEmoticonUtils::LoadSet(bool first)
{
    if (!FImageRes)
        return;
    TPvLkIconGroup group;
    if (first)
        FImageRes->GetFirstEmoticonGroup(QString(), group);
    else
        FImageRes->GetSecondEmoticonGroup(QString(), group);
    auto& set = first ? FFirstSet : FSecondSet;
    for (const auto& icon : group)
        if (icon)
            set.append(MakeEmoticonInfo(icon.get()));
}

// The first emoticon of the first set decides how many name positions a name search tries: three
// names give 2 as the last index. An empty name list would give -1 and is raised to 0, so index 0
// is tried in any case.
int TPvEmoticonUtils::HighestNameIndex() const
{
    if (FFirstSet.isEmpty())
        return 0;
    return std::max<int>(0, int(FFirstSet.first()->GetNames().size()) - 1);
}

// Takes the first hit in load order. On false, found is left untouched; on true it holds an
// emoticon, though its picture file may still be missing if it could not be written again.
bool TPvEmoticonUtils::SearchSet(bool first, KeyKind kind, const QString& key, int nameIndex,
                                 pv::IntfPtr<IPvQjEmoticonInfo>& found)
{
    const auto& set = first ? FFirstSet : FSecondSet;
    pv::IntfPtr<IPvQjEmoticonInfo> match;
    for (const auto& emo : set) {
        bool hit = false;
        switch (kind) {
        case kkId: {
            bool ok = false;
            const int id = key.trimmed().toInt(&ok);
            hit = ok && id == emo->GetId();
            break;
        }
        case kkLabel: hit = emo->GetLabel().compare(key, Qt::CaseInsensitive) == 0; break;
        case kkRemark: hit = emo->GetRemark().compare(key, Qt::CaseInsensitive) == 0; break;
        case kkName: {
            // An emoticon with fewer names has no name at this index.
            const QStringList names = emo->GetNames();
            hit = nameIndex < names.size() && names.at(nameIndex).compare(key, Qt::CaseInsensitive) == 0;
            break;
        }
        case kkFileName: hit = emo->GetFileName().compare(key, Qt::CaseInsensitive) == 0; break;
        case kkShortcut:
            // Without the empty test, an empty key would match the first emoticon that has no
            // shortcut.
            hit = !emo->GetShortcut().isEmpty() && emo->GetShortcut().compare(key, Qt::CaseInsensitive) == 0;
            break;
        }
        if (hit) {
            match = emo;
            break;
        }
    }
    if (!match)
        return false;
    if (!match->GetPictureFile().isEmpty() && QFileInfo::exists(match->GetPictureFile())) {
        found = match;
        return true;
    }
    // The picture file went missing: make the emoticon afresh, which writes the file again.
    const QString name = match->GetNames().value(kind == kkName ? nameIndex : 0);
    // The resource is asked by name: the one that matched in a name search, otherwise the first.
    // Emoticons with an empty picture path also get here on every search.
    pv::IntfPtr<IPvLkIconInfo> icon;
    if (FImageRes) {
        if (first)
            FImageRes->GetFirstEmoticonIcon(QString(), name, icon);
        else
            FImageRes->GetSecondEmoticonIcon(QString(), name, icon);
    }
    // If the resource has no such icon, the loaded emoticon still serves as the result. A newly
    // made one goes to the caller only; the set keeps its old entry.
    found = icon ? MakeEmoticonInfo(icon.get()) : match;
    return true;
}

bool TPvEmoticonUtils::Search(KeyKind kind, const QString& key, pv::IntfPtr<IPvQjEmoticonInfo>& found)
{
    // Only a name search makes more than one pass. The index is the outer loop, so a first name in
    // either set beats a second name in both: with last = 1 the order is first set 0, second set
    // 0, first set 1, second set 1.
    const int last = kind == kkName ? HighestNameIndex() : 0;
    for (int i = 0; i <= last; ++i)
        if (SearchSet(true, kind, key, i, found) || SearchSet(false, kind, key, i, found))
            return true;
    return false;
}

bool TPvEmoticonUtils::FindById(std::int32_t Id, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    // The id travels as text because all kinds share one key type; SearchSet turns "17" back into
    // 17.
    return Search(kkId, QString::number(Id), Emoticon);
}

bool TPvEmoticonUtils::FindByName(const QString& Name, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    return Search(kkName, Name, Emoticon);
}

bool TPvEmoticonUtils::FindByShortcut(const QString& Shortcut, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    return Search(kkShortcut, Shortcut, Emoticon);
}

bool TPvEmoticonUtils::FindByFileName(const QString& FileName, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    // An empty name is refused here because it would match an emoticon without a file name, for
    // example when a web address consists of the base alone.
    return !FileName.isEmpty() && Search(kkFileName, FileName, Emoticon);
}

bool TPvEmoticonUtils::FindByLocalFile(const QString& File, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    const QFileInfo info(File);
    // Paths are case-sensitive here: another spelling is another folder.
    if (File.isEmpty() || QDir::cleanPath(info.absolutePath()) != FEmoticonFolder)
        return false;
    // With the folder "/e", "/e/x.png" passes and is looked up as "x.png", while "/e/sub/x.png"
    // has another parent and fails. Unlike the folder, the file name is compared without regard to
    // case.
    return FindByFileName(info.fileName(), Emoticon);
}

bool TPvEmoticonUtils::FindByWebURL(const QString& URL, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon)
{
    for (const QString& base : {FBaseURL, FOldBaseURL}) {
        // The current base is tried before the old one, and the first that fits decides the
        // result. What follows the base is taken as the file name with no separator removed, so a
        // base has to end with its own slash.
        if (base.isEmpty() || !URL.startsWith(base, Qt::CaseInsensitive))
            continue;
        return FindByFileName(URL.mid(base.size()), Emoticon);
    }
    return false;
}

QString TPvEmoticonUtils::GetWebURLById(std::int32_t Id)
{
    if (FBaseURL.isEmpty())
        return QString();
    // If both sets hold the id, the first set wins. The base and file name are simply joined.
    for (const auto* set : {&FFirstSet, &FSecondSet})
        for (const auto& emo : *set)
            if (emo->GetId() == Id)
                return FBaseURL + emo->GetFileName();
    return QString();
}

QString TPvEmoticonUtils::GetWebURLByName(const QString& Name)
{
    if (FBaseURL.isEmpty())
        return QString();
    const int last = HighestNameIndex();
    // Goes through name positions and sets in the same order as Search, so a name leads to the
    // same emoticon here as in FindByName.
    for (int i = 0; i <= last; ++i)
        for (const auto* set : {&FFirstSet, &FSecondSet})
            for (const auto& emo : *set) {
                const QStringList names = emo->GetNames();
                if (i < names.size() && names.at(i).compare(Name, Qt::CaseInsensitive) == 0)
                    return FBaseURL + emo->GetFileName();
            }
    return QString();
}

// Text is compared whole with the last character of each shortcut, so only a single character can
// match: for ":-)" the text ")" fits and "-)" does not. The comparison is case-sensitive, unlike
// the shortcut search.
bool TPvEmoticonUtils::IsShortcutEndChar(const QString& Text)
{
    for (const auto* set : {&FFirstSet, &FSecondSet})
        for (const auto& emo : *set) {
            const QString s = emo->GetShortcut();
            if (!s.isEmpty() && Text == s.right(1))
                return true;
        }
    return false;
}
