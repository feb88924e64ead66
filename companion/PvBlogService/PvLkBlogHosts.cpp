/*
 * Builds the table of blog hosts from built-in rules and an optional settings file, then tells
 * which host a blog's address belongs to and where its publishing endpoint lies. Load fills the
 * lists, lays the settings over them and indexes the hosts by id last, so Find, Match and
 * IsMicroBlog need a table that came from Load. Match goes by domain in list order, Find by id
 * through the index. EndPointFor and RuleForApi use no table: one fills the markers of a rule's
 * address, the other makes a rule from the API a custom host speaks.
 */
#include "companion/PvBlogService/PvLkBlogHosts.h"

#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kNoInterface = QStringLiteral(
    "This blog service provider does not offer an open publishing interface, so Jotara cannot create this account. "
    "You may try a blog on a host Jotara supports, such as a WordPress.com or Blogger blog.");

// The order of the list counts, because Match returns the first host whose domain fits. The ids
// are also the key prefixes in the settings file ("2.EndPoint" belongs to the host with Id 2) and
// the keys of the index, so two hosts must not share one.
QList<TPvLkBlogHostRule> builtInHosts()
{
    using namespace PvHostFlag;
    QList<TPvLkBlogHostRule> hosts;
    TPvLkBlogHostRule h;

    // The one record is reset before each host, so a field that a host does not name has the
    // struct's default. Without the reset the Categories = false of host 3 would carry over to
    // host 4.
    h = {};
    h.Id = PvBlogHost::GData;
    h.Name = QStringLiteral("Blogger");
    h.Engine = QStringLiteral("Blogger");
    h.ApiType = PvBlogApi::AtomPub;
    h.EndPoint = QStringLiteral("https://www.blogger.com/feeds/default/blogs");
    h.Port = 443;
    h.SignUp = QStringLiteral("https://www.blogger.com/");
    h.Domains = {QStringLiteral("blogspot.com"), QStringLiteral("blogger.com")};
    h.Flags = Media | Comments;
    hosts << h;

    h = {};
    h.Id = 2;
    h.Name = QStringLiteral("WordPress.com");
    h.Engine = QStringLiteral("WordPress");
    h.ApiType = PvBlogApi::WordPress;
    h.EndPoint = QStringLiteral("https://..bloghost../xmlrpc.php");
    h.Port = 443;
    h.SignUp = QStringLiteral("https://wordpress.com/start");
    h.Domains = {QStringLiteral("wordpress.com")};
    h.Flags = Media | Pages | Comments;
    h.CommentOptions[0] = kCommentOptionSpam;
    hosts << h;

    h = {};
    h.Id = 3;
    h.Name = QStringLiteral("LiveJournal");
    h.Engine = QStringLiteral("LiveJournal");
    h.ApiType = PvBlogApi::Blogger;
    h.EndPoint = QStringLiteral("https://www.livejournal.com/interface/blogger");
    h.Port = 443;
    h.SignUp = QStringLiteral("https://www.livejournal.com/create");
    h.Domains = {QStringLiteral("livejournal.com")};
    h.Categories = false;
    hosts << h;

    h = {};
    h.Id = 4;
    h.Name = QStringLiteral("TypePad");
    h.Engine = QStringLiteral("Movable Type");
    h.ApiType = PvBlogApi::MovableType;
    h.EndPoint = QStringLiteral("https://www.typepad.com/t/api");
    h.Port = 443;
    h.Hint = QStringLiteral("Your TypePad user name is the name you sign in to TypePad with, not your e-mail address.");
    h.SignUp = QStringLiteral("https://www.typepad.com/");
    h.Domains = {QStringLiteral("typepad.com")};
    h.Flags = Media;
    hosts << h;

    h = {};
    h.Id = 5;
    h.Name = QStringLiteral("Tumblr");
    h.Engine = QStringLiteral("Tumblr");
    // ApiType and EndPoint keep their defaults here: with Supported false the rule serves to
    // recognise the host's addresses and to show the hint.
    h.Port = 443;
    h.Hint = kNoInterface;
    h.SignUp = QStringLiteral("https://www.tumblr.com/");
    h.Domains = {QStringLiteral("tumblr.com")};
    h.Supported = false;
    h.Deletion = false;
    h.Categories = false;
    hosts << h;

    h = {};
    h.Id = 6;
    h.Name = QStringLiteral("Inkwell");
    h.Engine = QStringLiteral("Inkwell");
    h.ApiType = PvBlogApi::AtomPub;
    h.EndPoint = QStringLiteral("https://www.inkwell.blog/api/atom");
    h.Port = 443;
    h.SignUp = QStringLiteral("https://www.inkwell.blog/join");
    h.Domains = {QStringLiteral("inkwell.blog")};
    h.WebLogin = true;
    h.Flags = Media | Comments;
    h.OAuthRequest = QStringLiteral("https://www.inkwell.blog/oauth/request_token");
    h.OAuthAuthorize = QStringLiteral("https://www.inkwell.blog/oauth/authorize");
    h.OAuthAccess = QStringLiteral("https://www.inkwell.blog/oauth/access_token");
    h.ConsumerKey = QStringLiteral("jotara-desktop-client");
    h.ConsumerSecret = QStringLiteral("b76947554d9f927b");
    hosts << h;

    h = {};
    h.Id = PvBlogHost::Community;
    h.Name = QStringLiteral("Velmoor");
    h.Engine = QStringLiteral("Velmoor");
    h.ApiType = PvBlogApi::WordPress;
    h.EndPoint = QStringLiteral("https://..bloghost../xmlrpc.php");
    h.Port = 443;
    h.Domains = {QStringLiteral("velmoor.com")};
    h.Flags = Media | Pages | Alerts | Comments;
    h.CommentOptions[0] = kCommentOptionSpam;
    h.AppKey = QStringLiteral("a00390711c20c7a99f44749597ba129b");
    hosts << h;
    return hosts;
}

// The marker "..domainpath.." is not one that EndPointFor replaces; it knows "..bloghost.." and
// "..blogname..", so an engine's address put through it would keep its marker.
TPvLkSupportedBlogEngineArray builtInEngines()
{
    const QString hint = QStringLiteral("Remote publishing URL is the URL that allows Jotara to publish and manage your blogs.");
    return {
        {101, PvBlogApi::WordPress, QStringLiteral("WordPress"), QStringLiteral("https://wordpress.org/"),
         QStringLiteral("http://..domainpath../xmlrpc.php"), 80, hint},
        {102, PvBlogApi::MovableType, QStringLiteral("Movable Type"), QStringLiteral("https://movabletype.org/"),
         QStringLiteral("http://..domainpath../mt-xmlrpc.cgi"), 80, hint},
        {103, PvBlogApi::MetaWeblog, QStringLiteral("MetaWeblog API server"), QString(), QStringLiteral("http://..domainpath../xmlrpc"), 80,
         hint},
        {104, PvBlogApi::Blogger, QStringLiteral("Blogger API server"), QString(), QStringLiteral("http://..domainpath../xmlrpc"), 80,
         hint},
    };
}

TPvLkCustomBSPArray builtInProviders()
{
    return {
        {201, 2, QStringLiteral("WordPress.com (your own domain)"), QStringLiteral("https://wordpress.com/start"),
         QStringLiteral("Enter the address of your blog at its own domain."), QStringLiteral("..bloghost.."), QStringLiteral("/xmlrpc.php"),
         443},
        {202, 4, QStringLiteral("TypePad (your own domain)"), QStringLiteral("https://www.typepad.com/"),
         QStringLiteral("Enter your TypePad user name."), QStringLiteral("www.typepad.com"), QStringLiteral("/t/api"), 443},
    };
}

// Splits at commas, trims and lowers the case: " Blogspot.com, ,blogger.com" gives two domains. A
// text of blanks and commas gives an empty list, which Load takes as "not set".
QStringList domainList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString d = part.trimmed().toLower();
        if (!d.isEmpty())
            out << d;
    }
    return out;
}

// True for a real subdomain, not for the domain itself or a name that merely ends like it. For
// "me.blogspot.com" (15) and "blogspot.com" (12) the character at 15 - 12 - 1 = 2 is the dot; for
// "myblogspot.com" it is the "y" at 1. The size test comes first and keeps that index in range.
// The comparison minds case, so host names must come in lower case.
bool under(const QString& host, const QString& domain)
{
    return host.size() > domain.size() + 1 && host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == QLatin1Char('.');
}

} // namespace

TPvLkBlogHostTable TPvLkBlogHostTable::Load(const QString& settingsFile)
{
    TPvLkBlogHostTable t;
    t.m_hosts = builtInHosts();
    t.m_engines = builtInEngines();
    t.m_providers = builtInProviders();
    t.m_microblogs = {QStringLiteral("twitter.com"), QStringLiteral("x.com"), QStringLiteral("weibo.com"),
                      QStringLiteral("plurk.com"), QStringLiteral("identi.ca")};
    if (!settingsFile.isEmpty() && QFileInfo::exists(settingsFile)) {
        pv::IniFile ini(settingsFile, pv::IniFile::Mode::Memory);
        const QString section = QStringLiteral("BlogHosts");
        for (TPvLkBlogHostRule& h : t.m_hosts) {
            const QString key = QString::number(h.Id);
            const QStringList domains = domainList(ini.ReadString(section, key + QStringLiteral(".Domains"), QString()));
            // An empty list must not replace the built-in one: a host without domains could not be
            // matched any more.
            if (!domains.isEmpty())
                h.Domains = domains;
            // The current value is passed as the default, so a key missing from the file leaves
            // the built-in address in place.
            h.EndPoint = ini.ReadString(section, key + QStringLiteral(".EndPoint"), h.EndPoint).trimmed();
            h.SignUp = ini.ReadString(section, key + QStringLiteral(".SignUp"), h.SignUp).trimmed();
            h.OAuthRequest = ini.ReadString(section, key + QStringLiteral(".OAuthRequest"), h.OAuthRequest).trimmed();
            h.OAuthAuthorize = ini.ReadString(section, key + QStringLiteral(".OAuthAuthorize"), h.OAuthAuthorize).trimmed();
            h.OAuthAccess = ini.ReadString(section, key + QStringLiteral(".OAuthAccess"), h.OAuthAccess).trimmed();
            h.ConsumerKey = ini.ReadString(section, key + QStringLiteral(".ConsumerKey"), h.ConsumerKey);
            h.ConsumerSecret = ini.ReadString(section, key + QStringLiteral(".ConsumerSecret"), h.ConsumerSecret);
            if (h.Id == PvBlogHost::Community) {
                h.ServiceAddress = ini.ReadString(QStringLiteral("Services"), QStringLiteral("CommunityAddress"), QString()).trimmed();
                const QUrl community(h.ServiceAddress);
                // The community host's domain follows its service address unless "<id>.Domains" is
                // set, which wins. An address without a scheme parses as a path with an empty host
                // and so changes nothing.
                if (community.isValid() && !community.host().isEmpty() && domains.isEmpty())
                    h.Domains = {community.host().toLower()};
                h.AppKey = ini.ReadString(section, key + QStringLiteral(".AppKey"), h.AppKey).trimmed();
            }
        }
        const QStringList micro = domainList(ini.ReadString(section, QStringLiteral("MicroBlogDomains"), QString()));
        if (!micro.isEmpty())
            t.m_microblogs = micro;
        t.m_caFile = ini.ReadString(section, QStringLiteral("CAFile"), QString()).trimmed();
    }
    // The index holds positions, not pointers, so it stays right when the table is copied or
    // moved. It has to be rebuilt if the order or number of hosts changes.
    for (qsizetype i = 0; i < t.m_hosts.size(); ++i)
        t.m_byId.insert(t.m_hosts[i].Id, i);
    return t;
}

// Null for an unknown id. The pointer leads into this table's own list, so it must not outlive the
// table.
const TPvLkBlogHostRule* TPvLkBlogHostTable::Find(std::int32_t id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : &m_hosts[*it];
}

// Both a miss and a blog beneath a domain leave ownSite false, so the caller has to look at the
// returned pointer first.
const TPvLkBlogHostRule* TPvLkBlogHostTable::Match(const QString& hostName, bool& ownSite) const
{
    ownSite = false;
    for (const TPvLkBlogHostRule& h : m_hosts) {
        for (const QString& d : h.Domains) {
            if (hostName == d || (hostName.startsWith(QLatin1String("www.")) && hostName.mid(4) == d)) {
                ownSite = true;
                return &h;
            }
            if (under(hostName, d))
                return &h;
        }
    }
    return nullptr;
}

// Unlike Match, it draws no line between a service's own site and an address beneath it; both
// count.
bool TPvLkBlogHostTable::IsMicroBlog(const QString& hostName) const
{
    for (const QString& d : m_microblogs)
        if (hostName == d || under(hostName, d))
            return true;
    return false;
}

// For the blog host "ann.example.org" the marker "..bloghost.." becomes the whole name and
// "..blogname.." becomes "ann". An endpoint without markers comes back as it is.
QString TPvLkBlogHostTable::EndPointFor(const TPvLkBlogHostRule& rule, const QString& blogHost)
{
    QString e = rule.EndPoint;
    e.replace(QLatin1String("..bloghost.."), blogHost);
    e.replace(QLatin1String("..blogname.."), blogHost.section(QLatin1Char('.'), 0, 0));
    return e;
}

// The rule has Id 0 and no endpoint or domains, so it describes abilities and not a place. What a
// case does not set keeps the struct's default, such as Deletion and Categories being true.
TPvLkBlogHostRule TPvLkBlogHostTable::RuleForApi(std::int32_t apiType)
{
    using namespace PvHostFlag;
    TPvLkBlogHostRule r;
    r.ApiType = apiType;
    switch (apiType) {
    case PvBlogApi::WordPress:
        r.Engine = QStringLiteral("WordPress");
        r.Flags = Media | Pages | Comments;
        r.CommentOptions[0] = kCommentOptionSpam;
        break;
    case PvBlogApi::MovableType:
        r.Engine = QStringLiteral("Movable Type");
        r.Flags = Media;
        break;
    case PvBlogApi::MetaWeblog:
        r.Engine = QStringLiteral("MetaWeblog");
        r.Flags = Media;
        break;
    case PvBlogApi::Blogger:
        r.Engine = QStringLiteral("Blogger API");
        r.Categories = false;
        break;
    default:
        // An API type without a case of its own ends here, with the three defaults that are true
        // turned off.
        r.Supported = false;
        r.Deletion = false;
        r.Categories = false;
        break;
    }
    return r;
}
