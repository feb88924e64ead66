#pragma once
// The rule manager: which blog hosts the library knows, how a blog's publishing interface is found
// (from its homepage, through EditURI and RSD, or by testing an endpoint API by API), custom hosts
// kept in the database, and the per-host support questions.
// Answers run on the caller's thread from the host table and the stored custom hosts, never the
// network; requests run on threads of their own and report through the events.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

// Blog hosts the program names by number.
namespace PvBlogHost {
inline constexpr std::int32_t GData = 1;     // signs in with the Google account (captcha when asked)
inline constexpr std::int32_t Community = 89; // the community service
} // namespace PvBlogHost

// Status codes of the rule manager's answers and requests.
namespace PvRuleError {
inline constexpr std::uint8_t RsdNotFound = 131;
inline constexpr std::uint8_t NotAHomepage = 133; // the address is a blog host's own site, not a blog
inline constexpr std::uint8_t MicroBlogHost = 134; // a microblog service: added through the notes
} // namespace PvRuleError

// Bits of a host's flag byte.
namespace PvHostFlag {
inline constexpr std::uint8_t Media = 1 << 1;
inline constexpr std::uint8_t Pages = 1 << 2;
inline constexpr std::uint8_t Alerts = 1 << 3;
inline constexpr std::uint8_t Comments = 1 << 6;
} // namespace PvHostFlag

// Bit of the first comment-option byte: comments can be marked as spam.
inline constexpr std::uint8_t kCommentOptionSpam = 1 << 3;

// One publishing interface of a blog: its API (PvBlogApi), the host id that serves it (negative for
// a custom host, 0 when none) and its endpoint.
struct TPvLkBlogApiRec {
    std::int32_t HostId = 0;
    std::int32_t ApiType = 0;
    QString ApiName;
    QString ApiUrl;
    bool Preferred = false;
};
using TPvLkBlogApiArray = QList<TPvLkBlogApiRec>;

// FindBlogApis's answer. Kind: 0 found (host, API and endpoint of the first API), 1 none, 2 the
// address is not a blog's homepage (status 133), 3 a microblog service (status 134).
struct TPvLkFindBlogApisRec {
    std::uint8_t Kind = 1;
    TPvLkExecutionStatusRec Status;
    std::int32_t HostId = 0;
    std::int32_t ApiType = 0;
    QString ApiUrl;
    QString HostName;
    bool Supported = false;
    bool WebLogin = false;
    QString Hint;
    TPvLkBlogApiArray Apis;
};

// A blog server program the user may run himself (the server picker).
struct TPvLkSupportedBlogEngineRec {
    std::int32_t Id = 0;
    std::int32_t ApiType = 0;
    QString ServerName;
    QString Homepage;
    QString EndPoint; // template: "..domainpath.." stands for the blog's host and path
    std::int32_t Port = 80;
    QString Hint;
};
using TPvLkSupportedBlogEngineArray = QList<TPvLkSupportedBlogEngineRec>;

// A blog service provider that serves blogs under their own domain (the provider picker).
struct TPvLkCustomBSPRec {
    std::int32_t Id = 0;
    std::int32_t HostId = 0;
    QString Name;
    QString SignUpUrl;
    QString Hint;
    QString Host;
    QString Path; // endpoint template: "..username..", "..blogname..", "..bloghost.."
    std::int32_t Port = 80;
};
using TPvLkCustomBSPArray = QList<TPvLkCustomBSPRec>;

// VerifyEndPoint's reading of a typed endpoint. Valid is false for anything but a plain http or
// https address (user info, other schemes, control characters, no host).
struct TPvLkRMURLInfoRec {
    bool Valid = false;
    QString Domain;
    QString Path;
    std::int32_t Port = 80;
    bool Https = false;
    QString Url; // the address as it will be called
};

// The endpoint ValidateApiLink tests with the engine's API.
struct TPvLkRMApiLinkInfoRec {
    TPvLkTaskActionRec TaskAction;
    QString Domain;
    QString Path;
    std::int32_t Port = 80;
    bool Https = false;
};

// Task id and a value (the number of APIs to test, an API type, a position).
struct TPvLkRuleTaskValueRec {
    std::int32_t TaskId = 0;
    std::int32_t Value = 0;
};

// The end of one API's test: Result 0 it works, 1 it does not.
struct TPvLkAPILinkValidationRec {
    std::int32_t TaskId = 0;
    std::int32_t ApiType = 0;
    std::uint8_t Result = 1;
    std::int32_t HostId = 0;
};

// The end of an automated test: Result 0 an API works (HostId the custom host kept for it, ApiType
// and ApiUrl what it speaks), 1 none does.
struct TPvLkAutomatedTestCompleteRec {
    std::int32_t TaskId = 0;
    std::int32_t HostId = 0;
    std::uint8_t Result = 1;
    std::int32_t ApiType = 0;
    QString ApiUrl;
};

// Auto-discovery's end. Kind on success: 0 an API the library supports (Apis[0] first), 1 discovered
// but not usable here (endpoint filled in: unknown API, or an endpoint elsewhere than the homepage),
// 2 the homepage names no discovery (or it is broken).
struct TPvLkRSDCompleteRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkExecutionStatusRec Status;
    std::uint8_t Kind = 2;
    std::int32_t HostId = 0;
    std::int32_t ApiType = 0;
    QString HomeUrl;
    QString EngineName;
    QString ApiUrl;
    TPvLkBlogApiArray Apis;
};

// A custom host kept by ValidateApiLink or an automated test; HostId negative.
struct TPvLkCustomHostSavedRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkExecutionStatusRec Status;
    std::int32_t HostId = 0;
    std::int32_t ApiType = 0;
    QString ApiUrl;
};

// A task's failure. Kind 1 discovery, 11 automated test, 13 API link validation.
struct TPvLkTaskErrorRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Kind = 0;
    TPvLkExecutionStatusRec Status;
};

// A stored custom host.
struct TPvLkCustomHostRec {
    std::int32_t HostId = 0; // negative
    std::int32_t EngineId = 0;
    std::int32_t ApiType = 0;
    QString Domain;
    QString Path;
    std::int32_t Port = 80;
    bool Https = false;
    QString ApiUrl() const
    {
        QUrl url;
        url.setScheme(Https ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(Domain);
        if (Port != (Https ? 443 : 80))
            url.setPort(Port);
        url.setPath(Path.isEmpty() ? QStringLiteral("/") : Path.section(QLatin1Char('?'), 0, 0));
        if (Path.contains(QLatin1Char('?')))
            url.setQuery(Path.section(QLatin1Char('?'), 1));
        return url.toString(QUrl::FullyEncoded);
    }
};

using TPvLkRuleTaskEvent = std::function<void(TPvLkRuleTaskValueRec&)>;
using TPvLkRSDCompleteEvent = std::function<void(TPvLkRSDCompleteRec&)>;
using TPvLkAPILinkValidatedEvent = std::function<void(TPvLkAPILinkValidationRec&)>;
using TPvLkAutomatedTestCompleteEvent = std::function<void(TPvLkAutomatedTestCompleteRec&)>;
using TPvLkCustomHostSavedEvent = std::function<void(TPvLkCustomHostSavedRec&)>;
using TPvLkRuleTaskErrorEvent = std::function<void(TPvLkTaskErrorRec&)>;

// Per host id; unknown ids answer false or 0.
struct IPvLkBlogSupportInfo : IInterface {
    PV_INTERFACE(IPvLkBlogSupportInfo, IInterface, "{9C3E61B2-4D7A-4F18-8E25-B0A6C7D4E913}")
    virtual bool HostUsesWebLogin(std::int32_t hostId) = 0;
    virtual bool HostSupportsPostDeletion(std::int32_t hostId) = 0;
    virtual bool HostSupportsCategories(std::int32_t hostId) = 0;
    // The two comment-option bytes; false for an unknown host.
    virtual bool GetHostCommentOptions(std::int32_t hostId, std::uint8_t& first, std::uint8_t& second) = 0;
    virtual std::uint8_t GetHostFlags(std::int32_t hostId) = 0;
};

struct IPvLkRuleManager : IInterface {
    PV_INTERFACE(IPvLkRuleManager, IInterface, "{3B719EE8-E945-418E-9515-1A0EFA0A4BCB}")
    virtual void SetOnAutoDiscoveryStart(const TPvLkRuleTaskEvent& handler) = 0;
    virtual void SetOnRSDComplete(const TPvLkRSDCompleteEvent& handler) = 0;
    virtual void SetOnAutomatedTestStart(const TPvLkRuleTaskEvent& handler) = 0;  // value: APIs to test
    virtual void SetOnAutomatedTestProgress(const TPvLkRuleTaskEvent& handler) = 0; // value: percent
    virtual void SetOnAutomatedTestResult(const TPvLkRuleTaskEvent& handler) = 0; // value: 0 passed, 1 failed
    virtual void SetOnApiTestStart(const TPvLkRuleTaskEvent& handler) = 0;       // value: API type
    virtual void SetOnApiLinkValidated(const TPvLkAPILinkValidatedEvent& handler) = 0;
    virtual void SetOnAutomatedTestComplete(const TPvLkAutomatedTestCompleteEvent& handler) = 0;
    virtual void SetOnCustomHostSaved(const TPvLkCustomHostSavedEvent& handler) = 0;
    virtual void SetOnTaskError(const TPvLkRuleTaskErrorEvent& handler) = 0;
    virtual void SetOnHomepageUnreachable(const TPvLkRuleTaskEvent& handler) = 0;
    virtual void SetOnUserInfoRejected(const TPvLkRuleTaskEvent& handler) = 0;
    virtual void SetOnInternetUnavailable(const TPvLkRuleTaskEvent& handler) = 0;
    virtual void SetOnApiLinkInvalid(const TPvLkRuleTaskEvent& handler) = 0;

    // Credentials of the following tests; never logged or reported.
    virtual void SetUserName(const QString& value) = 0;
    virtual void SetPassword(const QString& value) = 0;
    // Custom hosts are read and kept through the database-task library opened with the token.
    virtual void SetDatabaseToken(const TPvQjDBAuthenticateToken& token) = 0;
    // An INI file whose [BlogHosts] section overrides built-in addresses (tests, a local relay).
    virtual void SetSettingsFile(const QString& fileName) = 0;
    // Certificates https peers are checked against besides the system's; time-outs in ms (0: the
    // transport's own).
    virtual void SetCAFile(const QString& fileName) = 0;
    virtual void SetTimeouts(std::int32_t connectMs, std::int32_t readMs) = 0;
    // Stops every request; later reports are dropped.
    virtual void BeforeDestroy() = 0;

    // Auto-discovery of a blog homepage: EditURI, then RSD.
    virtual std::int32_t StartUrlCheck(const QString& homepage) = 0;
    // The automated test of an endpoint, API by API. port <= 0: the scheme's own; an address
    // without scheme is taken as http unless https is set.
    virtual std::int32_t StartDiscovery(const QString& endpoint, std::int32_t port, std::int32_t https) = 0;
    // Tests the engine's API at the link and keeps it as a custom host (OnCustomHostSaved).
    virtual std::int32_t ValidateApiLink(const TPvLkRMApiLinkInfoRec& link, const TPvLkSupportedBlogEngineRec& engine) = 0;
    virtual void CancelTask(std::int32_t taskId, std::int32_t flags) = 0;

    // Synchronous answers: host table and stored custom hosts only.
    virtual void FindBlogApis(const QString& url, TPvLkFindBlogApisRec& answer) = 0;
    virtual void VerifyEndPoint(const QString& url, std::int32_t port, TPvLkRMURLInfoRec& info) = 0;
    virtual TPvLkCustomBSPArray GetCustomProviders(std::int32_t kind) = 0;
    virtual TPvLkSupportedBlogEngineArray GetSupportedBlogEngines() = 0;
    // The ids of the stored accounts of a host.
    virtual TPvLkIntegerArray GetMatchingAccountIds(std::int32_t hostId) = 0;
    // A custom host by its (negative) id; false when none.
    virtual bool GetCustomHost(std::int32_t hostId, TPvLkCustomHostRec& host) = 0;
    virtual pv::IntfPtr<IPvLkBlogSupportInfo> GetBlogSupportInfo() = 0;
    // Replaces the question whether a network interface other than the loopback one is up (tests);
    // empty restores the system's answer. Holds for the blog manager too.
    virtual void SetNetworkProbe(const std::function<bool()>& probe) = 0;
};
