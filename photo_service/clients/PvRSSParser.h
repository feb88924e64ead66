#pragma once
// Reader of RSS 2.0 and RSS 1.0 (RDF) feeds: a front that parses the feed and views over its
// elements. Child names are matched as written, prefixes included, without regard to case; a child
// getter returns a new view owned by the caller, detached when the child is missing.
#include "platform/DateTime.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <memory>
#include <vector>

class TPvRSSCommon {
public:
    explicit TPvRSSCommon(const QDomElement& e = QDomElement()) : m_node(e) {}
    virtual ~TPvRSSCommon() = default;
    TPvRSSCommon(const TPvRSSCommon&) = delete;
    TPvRSSCommon& operator=(const TPvRSSCommon&) = delete;
    bool Attached() const { return !m_node.isNull(); }
    virtual void Load() {}
    virtual void Unload() {}

protected:
    QDomElement child(const QString& name) const;
    QString attribute(const QString& name) const;
    QDomElement m_node;
};

class TPvRSSNode : public TPvRSSCommon {
public:
    using TPvRSSCommon::TPvRSSCommon;
    QString GetValue() const;
    void SetValue(const QString& text);
};
using TPvRSSNodePtr = std::unique_ptr<TPvRSSNode>;

class TPvRSSURL : public TPvRSSCommon {
public:
    using TPvRSSCommon::TPvRSSCommon;
    QString GetURL() const { return attribute(QStringLiteral("url")); }
};

class TPvRSSMedia : public TPvRSSCommon {
public:
    using TPvRSSCommon::TPvRSSCommon;
    QString GetURL() const { return attribute(QStringLiteral("url")); }
    TPvRSSNodePtr GetDescription() const;
    std::unique_ptr<TPvRSSURL> GetThumbnail() const;
};

class TPvRSSItem : public TPvRSSCommon {
public:
    using TPvRSSCommon::TPvRSSCommon;
    TPvRSSNodePtr GetLink() const { return GetChild(QStringLiteral("link")); }
    std::unique_ptr<TPvRSSMedia> GetMediaContent() const;
    TPvRSSNodePtr GetPubDate() const { return GetChild(QStringLiteral("pubDate")); }
    TPvRSSNodePtr GetTitle() const { return GetChild(QStringLiteral("title")); }
    TPvRSSNodePtr GetChild(const QString& name) const;
};
using TPvRSSItems = std::vector<std::unique_ptr<TPvRSSItem>>;

class TPvRSSChannel : public TPvRSSCommon {
public:
    explicit TPvRSSChannel(const QDomElement& e = QDomElement());
    ~TPvRSSChannel() override { TPvRSSChannel::Unload(); }
    void Load() override;
    void Unload() override { m_items.clear(); }
    TPvRSSNodePtr GetDescription() const { return node(QStringLiteral("description")); }
    TPvRSSNodePtr GetGenerator() const { return node(QStringLiteral("generator")); }
    TPvRSSNodePtr GetLanguage() const { return node(QStringLiteral("language")); }
    TPvRSSNodePtr GetLink() const { return node(QStringLiteral("link")); }
    TPvRSSNodePtr GetPubDate() const { return node(QStringLiteral("pubDate")); }
    TPvRSSNodePtr GetTitle() const { return node(QStringLiteral("title")); }
    TPvRSSNodePtr GetTTL() const { return node(QStringLiteral("ttl")); }
    const TPvRSSItems& GetItems() const { return m_items; }

private:
    TPvRSSNodePtr node(const QString& name) const { return std::make_unique<TPvRSSNode>(child(name)); }
    TPvRSSItems m_items;
};

class TPvRSS20Parser final : public TPvRSSChannel {
public:
    using TPvRSSChannel::TPvRSSChannel;
};

class TPvRSS10Item : public TPvRSSCommon {
public:
    using TPvRSSCommon::TPvRSSCommon;
    TPvRSSNodePtr GetDescription() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("description"))); }
    TPvRSSNodePtr GetLink() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("link"))); }
    TPvRSSNodePtr GetTitle() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("title"))); }
};
using TPvRSS10ItemList = std::vector<std::unique_ptr<TPvRSS10Item>>;

// Over the root element: title, link and description are its direct children, and so are the items.
class TPvRSS10Channel : public TPvRSSCommon {
public:
    explicit TPvRSS10Channel(const QDomElement& e = QDomElement());
    ~TPvRSS10Channel() override { TPvRSS10Channel::Unload(); }
    void Load() override;
    void Unload() override { m_items.clear(); }
    TPvRSSNodePtr GetDescription() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("description"))); }
    TPvRSSNodePtr GetLink() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("link"))); }
    TPvRSSNodePtr GetTitle() const { return std::make_unique<TPvRSSNode>(child(QStringLiteral("title"))); }
    const TPvRSS10ItemList& GetItems() const { return m_items; }

private:
    TPvRSS10ItemList m_items;
};

class TPvRSS10Parser final : public TPvRSS10Channel {
public:
    using TPvRSS10Channel::TPvRSS10Channel;
};

class TPvRSSParser {
public:
    TPvRSSParser();
    // False when the text is not well-formed XML: the readers are then detached and hold no items.
    // Raises pv::EInputLimit, the readers detached, for a feed past the reply limits.
    bool Parse(const QString& text);
    bool IsRSS20() const { return m_isRSS20; }
    // The readers stay the front's; a reader not made by the last parse is detached.
    TPvRSS20Parser& GetRSS20() const { return *m_rss20; }
    TPvRSS10Parser& GetRSS10() const { return *m_rss10; }
    void Clear();

private:
    QDomDocument m_doc;
    bool m_isRSS20 = true;
    std::unique_ptr<TPvRSS20Parser> m_rss20;
    std::unique_ptr<TPvRSS10Parser> m_rss10;
};

// The date of an RSS date text ("Tue, 10 Jun 2003 04:00:00 GMT", "2009-05-01", "1 May 2009"); the time
// of day is dropped. 1.0 (31 December 1899) for a text without any token; raises pv::EConvertError for a
// date that does not exist.
pv::TDateTime ParseRSSDate(const QString& text);
