#pragma once
// The library's table of blog hosts: what each is, where it is reached, what it supports. Every
// address is a setting: the [BlogHosts] section of the library's settings file overrides a host's
// domains ("<id>.Domains", comma-separated), endpoint ("<id>.EndPoint") and sign-up address
// ("<id>.SignUp"), and a web sign-in host its OAuth addresses and keys; [Services] CommunityAddress
// gives the community host's domain. "CAFile" names a PEM file of authorities a blog server's
// certificate may chain to besides the system's.
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"

#include <QHash>
#include <QStringList>

struct TPvLkBlogHostRule {
    std::int32_t Id = 0;
    QString Name;
    QString Engine;
    std::int32_t ApiType = 0;
    QString EndPoint; // "..bloghost.." is the blog's host, "..blogname.." its first label
    std::int32_t Port = 80;
    QString Hint;
    QString SignUp;
    QStringList Domains; // blogs live under these; the bare domain (or www.) is the host's own site
    bool Supported = true;
    bool WebLogin = false;
    bool Deletion = true;
    bool Categories = true;
    std::uint8_t Flags = 0;
    std::uint8_t CommentOptions[2] = {0, 0};
    // Web sign-in (OAuth 1.0a): the three addresses and the application's key and secret, each a
    // setting ("<id>.OAuthRequest", ".OAuthAuthorize", ".OAuthAccess", ".ConsumerKey", ".ConsumerSecret").
    QString OAuthRequest, OAuthAuthorize, OAuthAccess, ConsumerKey, ConsumerSecret;
    // The community host: its service's base address ([Services] CommunityAddress) and the
    // application key its sign-up and new blogs carry ("<id>.AppKey").
    QString ServiceAddress, AppKey;
};

class TPvLkBlogHostTable {
public:
    // The built-in table with the settings file's overrides (empty name: none).
    static TPvLkBlogHostTable Load(const QString& settingsFile);

    const TPvLkBlogHostRule* Find(std::int32_t id) const;
    const QList<TPvLkBlogHostRule>& Hosts() const { return m_hosts; }
    const TPvLkSupportedBlogEngineArray& Engines() const { return m_engines; }
    const TPvLkCustomBSPArray& Providers() const { return m_providers; }
    // Microblog services: their addresses are no blog homepages.
    const QStringList& MicroBlogDomains() const { return m_microblogs; }
    // The settings' authority file for blog servers with a private certificate (empty: none).
    const QString& CAFile() const { return m_caFile; }

    // The host a homepage's host name belongs to; ownSite tells whether it is the host's own site.
    const TPvLkBlogHostRule* Match(const QString& hostName, bool& ownSite) const;
    bool IsMicroBlog(const QString& hostName) const;
    // The endpoint of a blog of the host at that homepage host.
    static QString EndPointFor(const TPvLkBlogHostRule& rule, const QString& blogHost);
    // The flags and comment options a custom host has by the API it speaks.
    static TPvLkBlogHostRule RuleForApi(std::int32_t apiType);

private:
    QList<TPvLkBlogHostRule> m_hosts;
    QHash<std::int32_t, qsizetype> m_byId;
    TPvLkSupportedBlogEngineArray m_engines;
    TPvLkCustomBSPArray m_providers;
    QStringList m_microblogs;
    QString m_caFile;
};
