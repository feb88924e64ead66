/*
 * Keeps one tag as an ordered list of name/value pairs in m_pairs, and turns it into text and
 * back. Every Load, Build and AssignTagText call replaces that list, and the getters read whatever
 * was loaded last, so load a tag before asking about it. Text without a type pair goes through a
 * converter for the older bracketed forms. ReadPictureItem and ReadLinkTag go one step further and
 * fill picture and link records from the pairs. TPvQjPictureIdKeeper separately decides which
 * picture numbers survive a save.
 */
#include "editor/PvQjEditorTagUtils.h"

#include "core/db/PvQjDataClasses.h"

#include <QUuid>

namespace {

// Both names must stay lower case, because ReadPictureItem compares them with lowercased pair
// names.
const QString kType = QStringLiteral("pvttype");
const QString kVersion = QStringLiteral("pvtversion");

// Indexed by TPvQjEditorTagType, so the order must match the enum exactly; a name inserted here
// without its enum value would shift every later type.
const char* const kTypeNames[] = {"",         "imgLocalAlbum", "imgOnlineAlbum", "imgLocalLink", "imgWebLink",
                                  "imgInvalid", "linkURL",     "linkFile",       "linkBookmark", "linkEmail",
                                  "linkOrigin", "emoEmbed",    "emoLink",        "videoLink"};

// A pair's text form; quoted when it would break the split.
QString QuotePair(const QString& pair)
{
    // Inner quotes are doubled so that SplitTagText can tell them from the closing one: the pair
    // t=a|"b" is stored as "t=a|""b""".
    if (!pair.contains(QLatin1Char('|')) && !pair.contains(QLatin1Char('"')))
        return pair;
    QString out = pair;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Splits at "|", except inside an element that begins with a quote; a quote further in is an
// ordinary character. For example a=1|"b=x|y"| gives a=1, then b=x|y, then an empty element for
// the trailing separator.
QStringList SplitTagText(const QString& text)
{
    QStringList elements;
    if (text.isEmpty())
        return elements;
    const int n = int(text.size());
    int i = 0;
    while (true) {
        QString element;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            // A doubled quote yields one quote and a single one ends the quoted part. Without a
            // closing quote the element runs to the end of the text.
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        element += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                element += text[i++];
            }
            // Text after a closing quote up to the separator stays part of the element.
            while (i < n && text[i] != QLatin1Char('|'))
                element += text[i++];
        } else {
            while (i < n && text[i] != QLatin1Char('|'))
                element += text[i++];
        }
        elements << element;
        if (i >= n)
            break;
        ++i; // the separator; a trailing one adds an empty element
        if (i >= n) {
            elements << QString();
            break;
        }
    }
    return elements;
}

// Delphi's Copy: 1-based, clamped to the text.
QString Copy(const QString& s, int start, int count)
{
    // A start below 1 is moved to 1 without shortening count.
    if (start < 1)
        start = 1;
    if (count <= 0 || start > s.size())
        return QString();
    return s.mid(start - 1, count);
}

} // namespace

QString TPvQjEditorTagUtilsClass::TagTypeName(TPvQjEditorTagType code)
{
    // The code is a plain byte, so values past the table are possible and give an empty name, as
    // ttNone does.
    if (code >= std::size(kTypeNames))
        return QString();
    return QString::fromLatin1(kTypeNames[code]);
}

TPvQjEditorTagType TPvQjEditorTagUtilsClass::TagTypeFromName(const QString& name)
{
    // Starts at 1 so that an empty name is not looked up but falls through to ttNone. Type names
    // match case-sensitively, unlike pair names.
    for (std::size_t i = 1; i < std::size(kTypeNames); ++i)
        if (name == QLatin1String(kTypeNames[i]))
            return TPvQjEditorTagType(i);
    return ttNone;
}

QString TPvQjEditorTagUtilsClass::BoolToTagText(bool value, int style)
{
    switch (style) {
    case 0:
        return value ? QStringLiteral("1") : QStringLiteral("0");
    case 1:
        return value ? QStringLiteral("Y") : QStringLiteral("N");
    case 2:
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // An unknown style gives empty text, which SetString and SetStringAt treat as a request to
    // remove the pair.
    default:
        return QString();
    }
}

bool TPvQjEditorTagUtilsClass::TagTextToBool(const QString& text)
{
    // The comparison is exact, so "true" throws. So does empty text, which means GetBoolean throws
    // for a name that is absent from the tag.
    if (text == QLatin1String("Y") || text == QLatin1String("True") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("N") || text == QLatin1String("False") || text == QLatin1String("0"))
        return false;
    throw EConvertError(QStringLiteral("Error converting string to boolean."));
}

int TPvQjEditorTagUtilsClass::IndexOf(const QString& name) const
{
    // Names match in any case and the first match wins; a later duplicate stays in the list but is
    // not seen by name.
    for (int i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TPvQjEditorTagUtilsClass::GetName(int index)
{
    return index >= 0 && index < m_pairs.size() ? m_pairs[index].first : QString();
}

QString TPvQjEditorTagUtilsClass::GetValueFromIndex(int index)
{
    return index >= 0 && index < m_pairs.size() ? m_pairs[index].second : QString();
}

TPvQjEditorTagType TPvQjEditorTagUtilsClass::GetTagType()
{
    return TagTypeFromName(GetString(kType));
}

QString TPvQjEditorTagUtilsClass::GetString(const QString& name)
{
    const int i = IndexOf(name);
    return i < 0 ? QString() : m_pairs[i].second;
}

int TPvQjEditorTagUtilsClass::GetInteger(const QString& name, int defaultValue)
{
    // A missing name reads as empty text, fails the conversion and so gives the default, just as
    // non-numeric text does.
    bool ok = false;
    const int v = GetString(name).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

int TPvQjEditorTagUtilsClass::GetIntegerAt(int index, int defaultValue)
{
    bool ok = false;
    const int v = GetValueFromIndex(index).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void TPvQjEditorTagUtilsClass::SetString(const QString& name, const QString& value)
{
    const int i = IndexOf(name);
    // An empty value removes the pair, so callers can pass optional values without checking them
    // first. With duplicates just the first goes, and the next one then answers to the name.
    if (value.isEmpty()) {
        if (i >= 0)
            m_pairs.removeAt(i);
        return;
    }
    if (i >= 0)
        m_pairs[i].second = value;
    else
        m_pairs.append({name, value});
}

void TPvQjEditorTagUtilsClass::SetStringAt(int index, const QString& value)
{
    if (index < 0 || index >= m_pairs.size())
        return;
    // Removal moves every later pair down by one, so indexes held by the caller are stale
    // afterwards.
    if (value.isEmpty())
        m_pairs.removeAt(index);
    else
        m_pairs[index].second = value;
}

void TPvQjEditorTagUtilsClass::AssignTagText(const QString& text)
{
    m_pairs.clear();
    for (const QString& element : SplitTagText(text)) {
        // Cuts at the first "=" so that values may contain more of them: href=p?a=1 becomes the
        // name href and the value p?a=1. An element without "=" becomes a name with an empty
        // value.
        const int eq = int(element.indexOf(QLatin1Char('=')));
        if (eq < 0)
            m_pairs.append({element, QString()});
        else
            m_pairs.append({element.left(eq), element.mid(eq + 1)});
    }
}

QString TPvQjEditorTagUtilsClass::GetTagText() const
{
    QStringList parts;
    // Name and value are quoted together as one element, because SplitTagText recognises a quote
    // only at the start of an element.
    for (const auto& p : m_pairs)
        parts << QuotePair(p.first + QLatin1Char('=') + p.second);
    return parts.join(QLatin1Char('|'));
}

void TPvQjEditorTagUtilsClass::BuildPictureInto(const TPvQjArticlePictureRec& picture)
{
    m_pairs.clear();
    const auto& info = picture.Info;
    // For emoticons pvtpid holds PhotoId, not the picture's number within its entry;
    // ReadPictureItem makes the same distinction by category. The early return leaves out
    // Properties as well.
    if (info.Kind == 5 || info.Kind == 6) {
        SetString(kType, TagTypeName(ttEmoLink));
        SetString(kVersion, QStringLiteral("1"));
        SetInteger(QStringLiteral("pvtpid"), info.PhotoId);
        SetString(QStringLiteral("name"), info.Title);
        SetString(QStringLiteral("shortcut"), info.Shortcut);
        SetString(QStringLiteral("emolink"), info.Source);
        return;
    }
    // Kinds not listed below, such as 3, leave the tag without a type pair.
    TPvQjEditorTagType type = ttNone;
    switch (info.Kind) {
    case 0: type = ttImgLocalAlbum; break;
    case 1: type = ttImgOnlineAlbum; break;
    case 2: type = ttImgWebLink; break;
    case 4: type = ttImgLocalLink; break;
    case 7: type = ttImgInvalid; break;
    default: break;
    }
    if (type != ttNone)
        SetString(kType, TagTypeName(type));
    SetString(kVersion, QStringLiteral("1"));
    SetInteger(QStringLiteral("pvtpid"), picture.Id);
    SetInteger(QStringLiteral("pvtdbpid"), info.PhotoId);
    SetString(QStringLiteral("pvtpfile"), info.LocalFile);
    // Properties come last, so one that shares a name with a pair set above replaces its value,
    // and one with an empty value removes it.
    for (const auto& p : info.Properties)
        SetString(p.Name, p.Value);
}

QString TPvQjEditorTagUtilsClass::BuildPictureTag(const TPvQjArticlePictureRec& picture)
{
    BuildPictureInto(picture);
    return GetTagText();
}

// Reverses the kind mapping of BuildPictureInto. Both emoticon types come back as 5, never 6, and
// local album pictures share 0 with every type not listed.
std::uint8_t TPvQjEditorTagUtilsClass::GetPictureKind()
{
    switch (GetTagType()) {
    case ttImgOnlineAlbum: return 1;
    case ttImgWebLink: return 2;
    case ttImgLocalLink: return 4;
    case ttEmoEmbed:
    case ttEmoLink: return 5;
    case ttImgInvalid: return 7;
    default: return 0;
    }
}

int TPvQjEditorTagUtilsClass::GetItemCategory(const QString& text)
{
    AssignTagText(text);
    const TPvQjEditorTagType t = GetTagType();
    // The range tests depend on the enum keeping picture types and link types in unbroken runs.
    // ttLinkOrigin lies outside the link range and falls into category 2, as do emoticons, videos
    // and untyped tags.
    if (t >= ttImgLocalAlbum && t <= ttImgInvalid)
        return 1;
    if (t >= ttLinkURL && t <= ttLinkEmail)
        return 0;
    return 2;
}

bool TPvQjEditorTagUtilsClass::IsEmoticonTag()
{
    const TPvQjEditorTagType t = GetTagType();
    return t == ttEmoEmbed || t == ttEmoLink;
}

bool TPvQjEditorTagUtilsClass::LoadPictureTag(const QString& text)
{
    if (text.isEmpty()) {
        m_pairs.clear();
        return false;
    }
    AssignTagText(text);
    // A type pair marks the current form; without one the text is tried as a legacy picture.
    if (IndexOf(kType) >= 0)
        return true;
    QList<QPair<QString, QString>> converted;
    if (ConvertLegacyPicture(text, converted)) {
        m_pairs = converted;
        return true;
    }
    // On this path m_pairs still holds the plain split of the text, whereas empty input leaves it
    // cleared.
    return false;
}

QString TPvQjEditorTagUtilsClass::BuildVideoTag(const QString& url, int height, int width)
{
    m_pairs.clear();
    SetString(kType, TagTypeName(ttVideoLink));
    SetString(kVersion, QStringLiteral("1"));
    SetString(QStringLiteral("videoURL"), url);
    SetInteger(QStringLiteral("videoHeight"), height);
    SetInteger(QStringLiteral("videoWidth"), width);
    return GetTagText();
}

QString TPvQjEditorTagUtilsClass::BuildEmoticonTag(IPvQjEmoticonInfo* emoticon)
{
    m_pairs.clear();
    if (!emoticon)
        return QString();
    const QString link = emoticon->GetWebLink();
    const QStringList names = emoticon->GetNames();
    // An emoticon with a web link is tagged emoLink and one without emoEmbed; in the latter case
    // the emolink pair below is dropped because its value is empty.
    SetString(kType, TagTypeName(link.isEmpty() ? ttEmoEmbed : ttEmoLink));
    SetString(kVersion, QStringLiteral("1"));
    SetInteger(QStringLiteral("pvtpid"), emoticon->GetId());
    SetString(QStringLiteral("name"), names.isEmpty() ? QString() : names.first());
    SetString(QStringLiteral("shortcut"), emoticon->GetShortcut());
    SetString(QStringLiteral("emolink"), link);
    return GetTagText();
}

void TPvQjEditorTagUtilsClass::LoadEmoticonTag(const QString& text)
{
    AssignTagText(text);
    if (!text.isEmpty() && IndexOf(kType) < 0)
        ConvertLegacyEmoticon(text, m_pairs);
}

QString TPvQjEditorTagUtilsClass::BuildHyperlinkTag(const TPvQjHyperlinkInfoRec& link)
{
    m_pairs.clear();
    // Link kinds 0 to 4 are offsets from ttLinkURL in enum order, so kind 2 gives 6 + 2 = 8,
    // linkBookmark. A higher kind writes no type.
    if (link.LinkKind <= 4)
        SetString(kType, TagTypeName(TPvQjEditorTagType(ttLinkURL + link.LinkKind)));
    // The address gets into the tag through an href entry in Properties; link.Target is not read
    // here.
    for (const auto& p : link.Properties)
        SetString(p.Name, p.Value);
    return GetTagText();
}

void TPvQjEditorTagUtilsClass::LoadHyperlinkTag(const QString& text)
{
    AssignTagText(text);
    if (!text.isEmpty() && IndexOf(kType) < 0)
        ConvertLegacyHyperlink(text, m_pairs);
}

void TPvQjEditorTagUtilsClass::GetHyperlinkTarget(QString& href, std::uint8_t& kind)
{
    href = GetString(QStringLiteral("href"));
    // The kind comes from the address itself, not from the tag's type pair. For kind 4 the marker
    // is cut off, leaving the bare address.
    kind = GetLinkTargetKind(href);
    if (kind == 4)
        href.remove(0, int(PvQjOriginLinkMarker.size()));
}

void TPvQjEditorTagUtilsClass::ReadLinkTag(const QString& text, TPvQjHyperlinkInfoRec& link, const QString& liveHref)
{
    LoadHyperlinkTag(text);
    link.Linked = 1;
    const TPvQjEditorTagType t = GetTagType();
    // The inverse of the offset in BuildHyperlinkTag: linkEmail, 9, gives 9 - 6 = 3. A tag without
    // a link type counts as 0.
    link.LinkKind = t >= ttLinkURL && t <= ttLinkOrigin ? std::uint8_t(t - ttLinkURL) : 0;
    link.Target = liveHref.isEmpty() ? GetString(QStringLiteral("href")) : liveHref;
    // Checked after the type, so the marker overrides whatever kind the tag stated.
    if (link.Target.startsWith(PvQjOriginLinkMarker)) {
        link.LinkKind = 4;
        link.Target.remove(0, int(PvQjOriginLinkMarker.size()));
    }
    link.Properties.clear();
    // The href pair is copied as the tag holds it, marker included, even when liveHref supplied
    // the target.
    for (const auto& p : m_pairs)
        if (p.first.compare(kType, Qt::CaseInsensitive) != 0)
            link.Properties.append({p.first, p.second});
}

bool TPvQjEditorTagUtilsClass::ReadPictureItem(const TPvQjPictureItemView& item, TPvQjArticlePictureRec& picture)
{
    picture = TPvQjArticlePictureRec();
    if (item.Tag.isEmpty())
        return false;
    const int category = GetItemCategory(item.Tag);
    const TPvQjEditorTagType type = GetTagType();
    // Category 2 also covers videos and original-picture links, so those are excluded by type.
    // Emoticons pass, and so does an untyped tag, which gets kind 0.
    if ((category != 1 && category != 2) || type == ttVideoLink || type == ttLinkOrigin)
        return false;
    const QList<QPair<QString, QString>> pairs = m_pairs;
    auto& info = picture.Info;
    info.Kind = GetPictureKind();
    const int dh = item.Height, dw = item.Width, nh = item.OriginalHeight, nw = item.OriginalWidth;
    info.Height = dh;
    info.Width = dw;
    info.OriginalHeight = nh;
    info.OriginalWidth = nw;
    // One smaller side is enough for mode 2, even if the other side grew: 50 by 400 shown for an
    // original of 100 by 200 gives 2. Mode 1 needs a larger side and no smaller one; equal sizes
    // give 0.
    info.SizeMode = (dh < nh || dw < nw) ? 2 : (dh > nh || dw > nw) ? 1 : 0;
    info.Source = item.Source;
    for (const auto& [name, value] : pairs) {
        const QString lname = name.toLower();
        if (lname == QLatin1String("pvtpid")) {
            // A picture's number within its entry; an emoticon's or other item's own id.
            if (category == 1) {
                picture.Id = value.toInt();
            } else {
                info.PhotoId = value.toInt();
                info.Key = value;
            }
        } else if (lname == QLatin1String("pvtdbpid")) {
            info.PhotoId = value.toInt();
        } else if (lname == QLatin1String("pvtpfile")) {
            info.LocalFile = value;
            picture.DownloadState = PvQjDownloadStateOfFile(value);
        } else if (lname == kType || lname == kVersion) {
        } else if (lname == QLatin1String("height") || lname == QLatin1String("width")) {
            // The displayed size takes precedence over the tag's: height=120 on an item shown 90
            // high is recorded as 90. The tag's value stays when the displayed size is not
            // positive.
            const int shown = lname == QLatin1String("height") ? dh : dw;
            info.Properties.append({name, shown > 0 ? QString::number(shown) : value});
        } else if (lname == QLatin1String("name")) {
            info.Title = value;
            // The name is stored as the title and as an alt attribute, not as a name attribute.
            info.Properties.append({QStringLiteral("alt"), value});
        } else {
            // A src pair is just a fallback for an item without its own address, while emolink
            // replaces the source regardless. These values are also kept as attributes below.
            if (lname == QLatin1String("src") && item.Source.isEmpty())
                info.Source = value;
            else if (lname == QLatin1String("emolink"))
                info.Source = value; // an emoticon's address, as its tag was built
            else if (lname == QLatin1String("shortcut"))
                info.Shortcut = value;
            info.Properties.append({name, value});
        }
    }
    // ReadLinkTag reloads m_pairs with the link's pairs, so from here on the object no longer
    // holds the picture's tag.
    if (item.Linked) {
        info.Link.SelectionKind = 3;
        ReadLinkTag(item.LinkTag, info.Link, item.LinkHref);
    }
    return true;
}

// The legacy forms are built as pairs, so a value holding "|" cannot split into further pairs.
void TPvQjEditorTagUtilsClass::ConvertLegacyEmoticon(const QString& text, QList<QPair<QString, QString>>& pairs)
{
    // Set before any parsing, so text without a closing bracket still yields the type pair. The
    // first four characters are skipped unchecked: [emo7]|name=x] gives id 7 and then name=x.
    pairs = {{QStringLiteral("type"), QStringLiteral("emo")}};
    const int close = int(text.indexOf(QLatin1Char(']'), 4)); // 0-based 4 is position 5
    if (close < 0)
        return;
    pairs.append({QStringLiteral("id"), text.mid(4, close - 4)});
    const int bar = int(text.indexOf(QLatin1Char('|'), close));
    if (bar < 0)
        return;
    // The tail runs up to, not including, the last character; its own pairs follow.
    const QString tail = text.mid(bar + 1, qMax(0, int(text.size()) - 1 - (bar + 1)));
    // A separate parser is used because pairs may be the caller's own m_pairs, and AssignTagText
    // would clear the type and id already added.
    TPvQjEditorTagUtilsClass parser;
    parser.AssignTagText(tail);
    pairs.append(parser.m_pairs);
}

void TPvQjEditorTagUtilsClass::ConvertLegacyHyperlink(const QString& text, QList<QPair<QString, QString>>& pairs)
{
    QString name;
    const QChar k = text.size() > 1 ? text[1] : QChar();
    if (k == QLatin1Char('U'))
        name = TagTypeName(ttLinkURL);
    else if (k == QLatin1Char('B'))
        name = TagTypeName(ttLinkBookmark);
    else if (k == QLatin1Char('F'))
        name = TagTypeName(ttLinkFile);
    else if (k == QLatin1Char('E'))
        name = TagTypeName(ttLinkEmail);
    pairs = {{QStringLiteral("type"), name}};
    // The prefix is three characters when the third is "]", otherwise five, with a "1" in fourth
    // place asking for a new window. So [U]a.htm gives href a.htm, and [U01]a.htm gives the same
    // href plus target=_blank.
    const bool shortPrefix = text.size() > 2 && text[2] == QLatin1Char(']');
    const int prefix = shortPrefix ? 3 : 5;
    if (!shortPrefix && text.size() > 3 && text[3] == QLatin1Char('1'))
        pairs.append({QStringLiteral("target"), QStringLiteral("_blank")});
    // The minimum keeps the start within text shorter than its prefix; href is then added with an
    // empty value.
    const QString rest = text.mid(qMin(prefix, int(text.size())));
    static const QString marker = QStringLiteral("[PvLkAltText]");
    const int m = int(rest.indexOf(marker));
    // Text after the marker becomes the title: a.htm[PvLkAltText]Home splits into href a.htm and
    // title Home.
    if (m >= 0) {
        pairs.append({QStringLiteral("href"), rest.left(m)});
        pairs.append({QStringLiteral("title"), rest.mid(m + int(marker.size()))});
    } else {
        pairs.append({QStringLiteral("href"), rest});
    }
}

bool TPvQjEditorTagUtilsClass::ConvertLegacyPicture(const QString& text, QList<QPair<QString, QString>>& pairs)
{
    // The prefix matches in any case; on a mismatch pairs is left untouched.
    if (!text.toLower().startsWith(QLatin1String("[pic")))
        return false;
    pairs = {{QStringLiteral("type"), QStringLiteral("imgEmbed")}};
    const int close = int(text.indexOf(QLatin1Char(']')));
    // Without a closing bracket the id takes all the remaining text and src ends up empty.
    const int idEnd = close < 0 ? int(text.size()) : close;
    pairs.append({QStringLiteral("photoid"), text.mid(4, qMax(0, idEnd - 4))});
    const QString r = close < 0 ? QString() : text.mid(close + 1);
    const int rl = int(r.size());
    const int bar = int(r.indexOf(QLatin1Char('|')));
    // Positions are 1-based here to suit Copy, hence the extra - 1 when indexing r. For
    // [pic12]|ab|c.png, r is |ab|c.png and p is 1; position 4 holds the second bar, so src is
    // c.png from position 5. With no bar p is one past the end, the count below becomes -1 and
    // Copy returns empty text.
    const int p = bar < 0 ? rl + 1 : bar + 1; // 1-based
    if (p + 3 <= rl && r[p + 3 - 1] == QLatin1Char('|'))
        pairs.append({QStringLiteral("src"), Copy(r, p + 4, rl)});
    else
        pairs.append({QStringLiteral("src"), Copy(r, 3, rl - p)});
    return true;
}

TPvQjPictureIdKeeper::TPvQjPictureIdKeeper(const TPvQjArticlePictureArray& held, std::function<std::int32_t()> nextId)
    : m_nextId(std::move(nextId))
{
    // Numbers of zero or less mean no number yet and are never kept.
    for (const auto& p : held)
        if (p.Id > 0)
            m_held.insert(p.Id);
}

std::int32_t TPvQjPictureIdKeeper::IdFor(std::int32_t current)
{
    // With 1 and 2 held, the first picture carrying 1 keeps it, and a copy that also carries 1
    // gets a fresh number. m_taken is never cleared, so use a new keeper for each save.
    if (current > 0 && m_held.contains(current) && !m_taken.contains(current)) {
        m_taken.insert(current);
        return current;
    }
    // The fresh number is not compared with the held ones, so the supplied function must return
    // unused numbers. Without a function the result is 0.
    const std::int32_t id = m_nextId ? m_nextId() : 0;
    m_taken.insert(id);
    return id;
}

std::uint8_t GetLinkTargetKind(const QString& href)
{
    // A mail or in-page link taken for a web link would be opened as one.
    if (href.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return 3;
    if (href.startsWith(QLatin1Char('#')))
        return 2;
    if (href.startsWith(PvQjOriginLinkMarker))
        return 4;
    // File addresses end up here too; 1, the file kind in BuildHyperlinkTag, is never returned.
    return 0;
}

QString NewGUIDText(bool noHyphens)
{
    return QUuid::createUuid().toString(noHyphens ? QUuid::Id128 : QUuid::WithoutBraces).toUpper();
}

std::uint8_t PvQjDownloadStateOfFile(const QString& localFile)
{
    // Cutting at both separators in turn handles mixed paths: for a/b\c.png the first cut leaves
    // b\c.png and the second c.png. The name must then match exactly, including case.
    const QString file = localFile.section(u'/', -1).section(u'\\', -1);
    return file == PvQjDownloadingPictureName ? 1 : file == PvQjFailedPictureName ? 2 : 0;
}
