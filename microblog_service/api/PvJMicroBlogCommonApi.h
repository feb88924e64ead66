#pragma once
// The common base of the microblog service clients: the reply checks per service, the readers of
// single values, the service dates, the paging fillers of URL templates, Basic authentication and
// the default body of every operation ("not supported"). The parsers of whole replies and the
// rendering of status texts are members too (their own source files).
#include "microblog_service/api/PvJJSONClass.h"
#include "microblog_service/api/PvMicroBlogApiIntf.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "web_service_base/PvJIndyCaller.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <mutex>

struct IPvDownloadFile;

namespace PvMicroBlogReplyFormat {
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t Xml = 1;
inline constexpr std::uint8_t Json = 2;
} // namespace PvMicroBlogReplyFormat

// Code of an operation that the service or the client does not offer.
inline constexpr std::uint8_t kPvUnsupportedErrorCode = 128;

class TPvJMicroBlogCommonApi : public TPvLkGeneralObject<IPvJMicroBlogCommonApi> {
public:
    TPvJMicroBlogCommonApi();
    ~TPvJMicroBlogCommonApi() override;

    // TPvLkGeneral
    void ResetExecutionStatus() override;
    bool HandleStatusError(const TPvLkExecutionStatusRec& status, const QString& errorClass,
                           const QString& message) override;
    bool UpdateProgress(int& value) override;
    bool GetCancelled() override;
    void Cancel() override;

    // IPvJMicroBlogCommonApi
    void SetUseProxy(const TPvLkUseProxyRec& proxy) override;
    void SetMicroBlogType(std::int32_t code) override;
    void SetExtraText(const QString& text) override { ExtraText = text; }
    void SetUserInfo(const TPvJMicroBlogUserInfoRec& info) override;
    void SetOAuthInfo(const TPvJMicroBlogOAuthInfoRec&) override {}
    void SetCustomUserInfo(const TPvJMicroBlogCustomUserInfoRec&) override {}
    void SetLoopbackSignIn(bool) override {} // no sign-in without OAuth
    void PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result) override;
    void Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result) override;
#define PV_MB_DECLARE_OVERRIDE(code, name, Req, Res) void name(Req request, Res& result) override;
    PV_MICROBLOG_API_OPERATIONS(PV_MB_DECLARE_OVERRIDE)
#undef PV_MB_DECLARE_OVERRIDE

    virtual bool FindStatusNodesHook(const QDomElement& node, QList<QDomElement>& nodes);
    virtual void DownloadFile(const QString& url, const QString& fileName);

    // Requests
    void PrepareCustomHeader(bool form);
    static QString GetBasicAuthHeader(const QString& userName, const QString& password);
    static QString FormatRequestDate(pv::TDateTime value);
    void ReportPageProgress(int page);

    // Fills the template's own markers ("%d", "%s", either case) with values, in order; a percent
    // escape already in the address ("%E4", "%d0") is no marker and stays as it is. Markers
    // beyond the values stay too.
    static QString FillMarkers(const QString& templ, const QStringList& values);
    static bool HasPageMarker(const QString& templ);

    // URL templates; each answers whether the output was filled.
    bool FillPageTemplate(const QString& templ, int page, QString& out) const;
    bool FillPageTemplateEx(const QString& templ, int page, QString& out, const QString& pageTime) const;
    bool FillSinceIdTemplate(const QString& templ, const QString& sinceId, QString& out) const;
    static bool FillTemplateUnlessZero(const QString& templ, const QString& value, QString& out);
    static bool FillTemplateIfSet(const QString& templ, const QString& value, QString& out);

    // Replies
    QString DecodeReplyText(const QByteArray& reply) const;
    bool CheckReply(const QByteArray& reply);
    bool CheckErrorBody(const QString& text);
    // After a refused request: the service's error document, when the wrapper kept one, is judged
    // by HandleStatusError. Answers whether a failure was recorded from it.
    bool ReadErrorReply(TPvJIndyCaller& caller, const QString& errorClass, const QString& message);
    // A failed request of the wrapper into the status: the service's error document when there
    // is one, else the wrapper's failure.
    void MergeRequestFailure(TPvJIndyCaller& caller, const QString& errorClass, const QString& message);
    void MergeRequestFailure(TPvJIndyCaller& caller, const std::exception& e);
    // VerifyCredentials: refused credentials are code 109; any other failure (a refused
    // certificate too) is the operation's failure, no "not verified".
    void MergeVerifyFailure(TPvJIndyCaller& caller, const std::exception& e);
    std::uint8_t VerifiedFlag(const TPvMBMicroBlogExtendedUserProfileRec& user, const QByteArray& reply) const;
    // A reply without the user asked for: code 96 with the reply, or 106 when it was empty.
    void ReportMissingUser(const QByteArray& reply);

    // Values
    static QDomElement XmlChildByName(const QDomElement& node, const QString& name);
    static void FindXmlNodes(const QDomElement& node, const QString& name, bool deep, QList<QDomElement>& nodes);
    QString ReadXmlText(const QDomElement& node, const QString& name, bool deep = false) const;
    QString ReadXmlInnerMarkup(const QDomElement& node, const QString& name) const;
    static QString ReadXmlAttribute(const QDomElement& node, const QString& name);
    QString CleanValueText(const QString& text) const;
    QString ReadJsonText(const TPvJJSONRef& object, const QString& key) const;
    static TPvJJSONRef JsonChildByName(const TPvJJSONRef& object, const QString& key);
    static QList<TPvJJSONRef> JsonListByName(const TPvJJSONRef& object, const QString& key);
    bool ParseBoolText(const QString& text) const;
    static std::int32_t ParseIntText(const QString& text);
    pv::TDateTime ParseReplyDate(const QString& text) const;

    static bool StatusListContainsId(const QString& id, const TPvMBMicroBlogStatusArray& list);
    static bool UserListContainsId(const QString& id, const TPvMBMicroBlogBasicUserProfileArray& list);
    static bool MessageListContainsId(const QString& id, const TPvMBMicroBlogDirectMessageInfoArray& list);

    void SetUnsupported();

    // Rendering of status texts into HTML. Remote text is escaped first; only our own markup and
    // the services' links to http/https, pictures and line breaks come out as markup.
    static QString EscapeText(const QString& text);
    static QString SanitizeServiceMarkup(const QString& text);
    QString LinkifyUrls(const QString& text) const;
    static QString AppendPictureMarkup(const QString& text, const QString& large, const QString& middle);
    QString RenderSinaEmoticons(const QString& text) const;
    QString RenderTencentEmoticons(const QString& text) const;
    QString RenderNetEaseEmoticons(const QString& text) const;
    QString RenderSohuEmoticons(const QString& text) const;
    QString RenderDiguEmoticons(const QString& text) const;
    QString GetPicturePreview(const QString& url, const QString& linkText) const;
    QString StripLinks(const QString& text) const;
    QString ExtractReplyName(const QString& text) const;
    // The HtmlText of a status read from a reply, by the service's steps; video: Tencent's player.
    QString RenderStatusHtml(const TPvMBMicroBlogRetweetStatusRec& status, const QString& video = QString()) const;
    const TPvMicroBlogApiSettings& settings() const { return Settings; }

    // XML statuses
    void ParseXmlStatus(const QDomElement& node, TPvMBMicroBlogStatusRec& status);
    void FindXmlStatusNodes(const QDomElement& node, QList<QDomElement>& nodes);
    bool ParseXmlStatusList(const QString& stopId, const QDomElement& node, TPvMBMicroBlogStatusArray& list);
    bool ParseXmlStatusListSince(const QDomElement& node, TPvMBMicroBlogStatusArray& list, pv::TDateTime limit);

    // XML users, direct messages and comments
    void ParseXmlBasicUserProfile(const QDomElement& node, TPvMBMicroBlogBasicUserProfileRec& profile);
    void ParseXmlExtendedUserProfile(const QDomElement& node, TPvMBMicroBlogExtendedUserProfileRec& profile);
    void ParseXmlDirectMessage(const QDomElement& node, TPvMBMicroBlogDirectMessageInfoRec& message);
    void ParseXmlComment(const QDomElement& node, TPvMBMicroBlogCommentInfoRec& comment);
    void FindXmlUserNodes(const QDomElement& node, QList<QDomElement>& nodes);
    void FindXmlMessageNodes(const QDomElement& node, QList<QDomElement>& nodes);
    void FindXmlCommentNodes(const QDomElement& node, QList<QDomElement>& nodes);
    bool ParseXmlUserList(const QDomElement& node, TPvMBMicroBlogBasicUserProfileArray& list);
    bool ParseXmlDirectMessageList(const QDomElement& node, TPvMBMicroBlogDirectMessageInfoArray& list, pv::TDateTime limit);
    bool ParseXmlCommentList(const QString& stopId, const QDomElement& node, TPvMBMicroBlogCommentInfoArray& list);
    // JSON replies
    void ParseJsonStatus(TPvJJSONRef object, TPvMBMicroBlogStatusRec& status);
    void ParseJsonBasicUserProfile(const TPvJJSONRef& object, TPvMBMicroBlogBasicUserProfileRec& profile);
    void ParseJsonExtendedUserProfile(const TPvJJSONRef& object, TPvMBMicroBlogExtendedUserProfileRec& profile);
    void ParseJsonDirectMessage(const TPvJJSONRef& object, TPvMBMicroBlogDirectMessageInfoRec& message);
    void ParseJsonComment(const TPvJJSONRef& object, TPvMBMicroBlogCommentInfoRec& comment);
    bool ParseJsonStatusList(const QString& stopId, const TPvJJSONRef& reply, TPvMBMicroBlogStatusArray& list);
    bool ParseJsonStatusListSince(const TPvJJSONRef& reply, TPvMBMicroBlogStatusArray& list, pv::TDateTime limit);
    bool ParseJsonUserList(const TPvJJSONRef& reply, TPvMBMicroBlogBasicUserProfileArray& list);
    bool ParseJsonDirectMessageList(const TPvJJSONRef& reply, TPvMBMicroBlogDirectMessageInfoArray& list, pv::TDateTime limit);
    static QList<TPvJJSONRef> AsJsonList(const TPvJJSONRef& value);
    // Before a status is read: its date and the texts of its nested part are emptied.
    static void ClearStatusForParse(TPvMBMicroBlogStatusRec& status);

    // A form-encoded address of a reply as text ("+" is a space).
    static QString DecodeUrlText(const QString& text);

    std::int32_t microBlogType() const { return MicroBlogType; }
    std::uint8_t replyFormat() const { return ReplyFormat; }
    std::uint8_t operation() const { return Operation; }
    bool continuePaging() const { return Continue; }
    const QString& ownName() const { return OwnName; }
    const QDomDocument& xmlDocument() const { return XmlDocument; }
    const TPvJJSONClass& json() const { return Json; }

protected:
    // The proxy and progress of a wrapper for the next request, from the base's settings.
    void prepareCaller(TPvJIndyCaller& caller);

    QDomDocument XmlDocument;
    TPvJJSONClass Json;
    TPvJIndyCaller Caller;
    pv::IntfPtr<IPvDownloadFile> Download;
    std::mutex DownloadLock; // Cancel may stop a download from another thread
    TPvJCustomHeaderRec CustomHeader;
    QStringList CustomHeaderLines;
    std::uint8_t Operation = 0;
    std::uint8_t ReplyFormat = PvMicroBlogReplyFormat::None;
    std::uint8_t HeaderMode = 0;
    std::int32_t MicroBlogType = 0;
    TPvJMicroBlogUserInfoRec UserInfo;
    QString OwnName;
    QString ExtraText;
    QString PageTime;
    QString Cursor;
    std::atomic<bool> Continue{true};
    TPvMicroBlogApiSettings Settings;

private:
    void renderTwitterEntities(const QDomElement& node, TPvMBMicroBlogRetweetStatusRec& status, bool retweeted);
    // A reader of one value by name (an element of XML, a member of JSON).
    using ValueReader = std::function<QString(const char*)>;
    // Sohu Weibo reads its statuses alike in both formats.
    void readSohuStatus(const ValueReader& text, TPvMBMicroBlogRetweetStatusRec& status);
    void readSohuAnsweredStatus(const ValueReader& text, TPvMBMicroBlogStatusRec& status);
    void readXmlUser(const QDomElement& node, TPvMBMicroBlogUserRec& user, bool sinaPair, int counts);
    void readXmlStatusInfo(const QDomElement& node, TPvMBMicroBlogStatusInfoRec& status);
    void readJsonUser(const TPvJJSONRef& object, TPvMBMicroBlogUserRec& user, int counts);
    void readPlurkUser(const TPvJJSONRef& object, TPvMBMicroBlogUserRec& user);
    QString plurkAvatar(const TPvJJSONRef& object, const QString& id) const;
    QString takeNetEasePicture(QString& text) const;
    void parseJsonSohuStatus(const TPvJJSONRef& object, TPvMBMicroBlogRetweetStatusRec& status, bool nested);
    bool parseJsonStatusItems(const QString& stopId, const TPvJJSONRef& reply, TPvMBMicroBlogStatusArray& list,
                              pv::TDateTime limit);
    void parseXmlStatusPart(const QDomElement& node, TPvMBMicroBlogRetweetStatusRec& status, bool nested);
    bool parseXmlStatusItems(const QString& stopId, const QDomElement& node, TPvMBMicroBlogStatusArray& list,
                             bool useLimit, pv::TDateTime limit);
    bool checkXmlRoot(const QDomElement& root, bool deepErrorFields);
    bool loadXml(const QString& text);
};
