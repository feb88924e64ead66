/*
 * Reads RSS text into light views over a DOM tree, and turns feed dates into TDateTime values.
 * Parse clears the old state, loads the text and chooses the RSS 1.0 or 2.0 parser by the root
 * element's name. A channel builds its item views when constructed on an attached node, while
 * items and media look up their children on request. The loading step runs under the lock shared
 * through PvAtom.
 */
#include "photo_service/clients/PvRSSParser.h"

#include "web_service_base/PvAtomEntry.h"
#include "photo_service/clients/PvPhotoReplyXml.h"

#include <mutex>

QDomElement TPvRSSCommon::child(const QString& name) const
{
    return Attached() ? PvAtom::Child(m_node, name) : QDomElement();
}

QString TPvRSSCommon::attribute(const QString& name) const
{
    return Attached() ? m_node.attribute(name) : QString();
}

QString TPvRSSNode::GetValue() const
{
    return PvAtom::Text(m_node);
}

void TPvRSSNode::SetValue(const QString& text)
{
    PvAtom::SetText(m_node, text);
}

TPvRSSNodePtr TPvRSSMedia::GetDescription() const
{
    return std::make_unique<TPvRSSNode>(child(QStringLiteral("media:description")));
}

std::unique_ptr<TPvRSSURL> TPvRSSMedia::GetThumbnail() const
{
    return std::make_unique<TPvRSSURL>(child(QStringLiteral("media:thumbnail")));
}

std::unique_ptr<TPvRSSMedia> TPvRSSItem::GetMediaContent() const
{
    // An item without this element still gets a view, wrapped around a null element, so callers
    // never receive a null pointer.
    return std::make_unique<TPvRSSMedia>(child(QStringLiteral("media:content")));
}

TPvRSSNodePtr TPvRSSItem::GetChild(const QString& name) const
{
    return std::make_unique<TPvRSSNode>(child(name));
}

namespace {

// One view per direct child element named "item", in document order.
template <class Item>
void loadRSSItems(const QDomElement& channel, std::vector<std::unique_ptr<Item>>& items)
{
    // Clearing first lets Load be called again without listing items twice.
    items.clear();
    for (const QDomElement& e : PvAtom::Children(channel, QStringLiteral("item")))
        items.push_back(std::make_unique<Item>(e));
}

} // namespace

TPvRSSChannel::TPvRSSChannel(const QDomElement& e) : TPvRSSCommon(e)
{
    // Without a node the list stays empty. The qualified call pins this class's Load, as a
    // constructor cannot reach an override in a derived part not yet built.
    if (Attached())
        TPvRSSChannel::Load();
}

void TPvRSSChannel::Load()
{
    loadRSSItems(m_node, m_items);
}

TPvRSS10Channel::TPvRSS10Channel(const QDomElement& e) : TPvRSSCommon(e)
{
    if (Attached())
        TPvRSS10Channel::Load();
}

void TPvRSS10Channel::Load()
{
    loadRSSItems(m_node, m_items);
}

TPvRSSParser::TPvRSSParser()
{
    Clear();
}

void TPvRSSParser::Clear()
{
    m_rss20 = std::make_unique<TPvRSS20Parser>();
    m_rss10 = std::make_unique<TPvRSS10Parser>();
    // Both parsers exist after Clear, and 2.0 is the default that Parse changes only for an RDF
    // root.
    m_isRSS20 = true;
    m_doc = QDomDocument();
    m_doc.appendChild(m_doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
}

bool TPvRSSParser::Parse(const QString& text)
{
    // Clearing before loading means that failed text, or a raised input limit, leaves an empty
    // parser and not the previous feed.
    Clear();
    QDomDocument doc;
    bool ok;
    {
        // The guard's block ends right after loading, and the lock is released even when
        // LoadDocument raises.
        std::lock_guard<std::mutex> lock(PvAtom::Lock());
        ok = PvPhotoReply::LoadDocument(doc, text);
    }
    if (!ok)
        return false;
    m_doc = doc;
    const QDomElement root = m_doc.documentElement();
    if (root.tagName() == QLatin1String("rdf:RDF")) {
        m_isRSS20 = false;
        m_rss10 = std::make_unique<TPvRSS10Parser>(root);
    } else {
        // First finds the channel at any depth. If there is none the parser gets a null element
        // and Parse still returns true, so true means well-formed XML and not necessarily a feed.
        m_rss20 = std::make_unique<TPvRSS20Parser>(PvPhotoReply::First(root, QStringLiteral("channel")));
    }
    return true;
}

pv::TDateTime ParseRSSDate(const QString& text)
{
    static const QString separators = QStringLiteral(" ,-./\\_|");
    static const QString months = QStringLiteral("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC");
    const bool comma = text.contains(QLatin1Char(','));
    QStringList tokens;
    QString token;
    for (const QChar ch : text) {
        if (separators.contains(ch)) {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
        } else {
            token += ch;
        }
    }
    if (!token.isEmpty())
        tokens.append(token);
    // Empty or separator-only text gets this fixed value before EncodeDate could be handed three
    // zeros.
    if (tokens.isEmpty())
        return 1.0;
    int year = 0, month = 0, day = 0;
    bool monthFromNumber = false;
    for (const QString& t : tokens) {
        if (t.back().isDigit()) {
            qint64 value = 0;
            // The cap keeps value below 1000000000, so a long run of digits cannot overflow and
            // falls outside the ranges below.
            for (const QChar ch : t)
                if (ch.isDigit() && value < 100000000)
                    value = value * 10 + ch.digitValue();
            // Numbers from 1 to 12 are ambiguous. "05/07/2009" reads month first, as 7 May;
            // "25/12/2009" already has its day, so 12 is the month; in "Thu, 07 May 2009" the
            // comma makes 7 the day.
            if (value >= 1 && value <= 12) {
                if (day != 0) {
                    month = int(value);
                    monthFromNumber = true;
                } else if (month != 0 || comma) {
                    day = int(value);
                } else {
                    month = int(value);
                    monthFromNumber = true;
                }
            } else if (value >= 13 && value <= 31) {
                day = int(value);
            } else if (value >= 1899 && value <= 3000) {
                year = int(value);
            }
        } else if (month == 0 || (monthFromNumber && day == 0)) {
            const qsizetype at = months.indexOf(t.left(3).toUpper());
            // The remainder test accepts only matches that start on a month: "JUNE" is found at 15
            // and gives 6, while "ANF" is found at 1 and is rejected.
            if (t.size() >= 3 && at >= 0 && at % 3 == 0) {
                // "1 May 2009": a number read as the month before the name was the day.
                if (month != 0)
                    day = month;
                month = int(at / 3) + 1;
                monthFromNumber = false;
            }
        }
    }
    // Only the date is encoded, so a time of day in the text is dropped; a part that was not found
    // is passed as 0.
    return pv::EncodeDate(year, month, day);
}
