/*
 * Runs microblog operations over HTTP for services told apart by the number in MicroBlogType, and
 * turns their XML replies into result records. Each operation first calls the base class's method
 * of the same name, then begin for status and headers, then one request through send or a series
 * of them through paged. Replies are judged by CheckReply, and root() is read once that has
 * answered true. Exceptions from transfer or parsing end in the execution status, so callers learn
 * of a failure there and from the preset result fields. Caller, XmlDocument, Continue and the
 * request counter are shared members, so one object can serve one operation at a time.
 */
#include "microblog_service/api/PvJMicroBlogGeneralApi.h"

#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvMultiPartFormDataStream.h"
#include "platform/Format.h"

#include <QBuffer>
#include <QFile>

namespace {

// Requests allowed in one paged listing. The counter is raised before the comparison, so 500
// requests go out and the 501st page is refused.
constexpr int kRequestLimit = 500;

using Send = TPvJMicroBlogGeneralApi::Send;

// Ids and names in addresses and bodies: percent-encoded UTF-8.
QString enc(const TPvLkGeneral& api, const QString& text)
{
    return api.URLEncodeText(text, true);
}

} // namespace

// Must run before the first send of an operation, since it clears the status left by the previous
// one. With basic false the login and password are ignored, which is why callers pass empty ones.
void TPvJMicroBlogGeneralApi::begin(bool form, bool basic, const QString& login, const QString& password)
{
    ResetExecutionStatus();
    PrepareCustomHeader(form);
    if (basic) {
        // Trimming leaves a bare line without a line break at its end, as fits an entry in a list
        // of lines. If nothing is left, no line is added and the request goes out without a login.
        const QString line = GetBasicAuthHeader(login, password).trimmed();
        if (!line.isEmpty())
            CustomHeaderLines.append(line);
    }
}

// The body runs before this returns, so lambdas may capture the caller's locals by reference. An
// exception skips the rest of the body; fields the operation preset before the call then keep
// their values. Exceptions not derived from std::exception pass through.
bool TPvJMicroBlogGeneralApi::frame(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        MergeRequestFailure(Caller, e);
        return false;
    }
}

// Has no try of its own: a failed transfer leaves as an exception, so callers run it inside frame
// or their own try block. A false answer means a reply that CheckReply turned down, which is a
// different case from a failed transfer.
bool TPvJMicroBlogGeneralApi::send(Send how, const QString& url, QByteArray& response, const QString& body)
{
    // Cleared first so that a transfer that throws, or Send::None, does not leave the reply of an
    // earlier page or call behind.
    response.clear();
    if (how != Send::None) {
        Caller.SetURL(url);
        Caller.SetCustomHeader(CustomHeader);
        if (how == Send::Get) {
            Caller.Get(response);
        } else if (how == Send::PostEmpty) {
            Caller.PostString(QString(), response);
        } else {
            // QBuffer works on this array without copying it, so bytes has to be declared before
            // stream and stay untouched until PostStream returns.
            QByteArray bytes = body.toUtf8();
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadOnly);
            Caller.PostStream(&stream, response);
        }
        TraceResponse(response);
    }
    // Also reached for Send::None, where the empty response is what gets judged.
    return CheckReply(response);
}

// The three arguments stand for codes 2 and 4, 5 and 6, and 7. Other codes get Send::None, so send
// contacts nobody and passes an empty reply to CheckReply.
TPvJMicroBlogGeneralApi::Send TPvJMicroBlogGeneralApi::sendByService(Send forTwoAndFour, Send forFiveAndSix, Send forSeven) const
{
    switch (MicroBlogType) {
    case 2: case 4: return forTwoAndFour;
    case 5: case 6: return forFiveAndSix;
    case 7: return forSeven;
    default: return Send::None;
    }
}

// Asks for page 1, 2, 3 and so on until the template gives no further address, Continue is
// cleared, read() answers false, a page adds nothing, or count is reached. read, size and cut may
// be empty together; if read is given, size must be too, and a positive count also needs cut,
// because calling an empty std::function throws.
void TPvJMicroBlogGeneralApi::paged(const QString& guard, const QString& templ, bool retry, const std::function<bool()>& read,
                                    const std::function<qsizetype()>& size, const std::function<void(qsizetype)>& cut,
                                    int count, QByteArray& response)
{
    // Removes the transfer's own progress callback; progress is then reported per page, between
    // the 10 set here and the 100 at the end.
    Caller.SetOnProgress({});
    DoProgress(10);
    m_requestCount = 0;
    frame([&] {
        QString url;
        // Continue is tested before each page, so clearing it stops the listing at the next page
        // and not in the middle of one.
        for (int page = 1; Continue; ++page) {
            if (!FillPageTemplate(templ, page, url))
                break;
            // A service that never stops answering pages is stopped here.
            if (++m_requestCount > kRequestLimit) {
                // Reaching the limit counts as a failure: the entries gathered so far are dropped
                // before the exception, which frame turns into the execution status. The message
                // carries the counter, 501 at this point.
                if (cut)
                    cut(0);
                throw pv::Exception(pv::Format(guard, m_requestCount));
            }
            // Set anew for each page, so the wish for a retry holds for later pages as well as the
            // first.
            if (retry)
                Caller.RetryOnce = true;
            // Taken before the request so that growth caused by this page can be measured after
            // read(). Without a list it is 0 and is not looked at again.
            const qsizetype before = size ? size() : 0;
            const bool usable = send(Send::Get, url, response);
            ReportPageProgress(page);
            if (!usable || !read)
                continue; // a failed check has cleared Continue
            // A page that adds nothing would be asked again and again: it ends the list.
            if (!read() || size() == before)
                break;
            // A count of 0 or less means no limit. With count 50 and pages of 20 the list grows to
            // 20, 40 and 60; after the third page it is cut to 50 and the loop ends.
            if (count > 0 && size() >= count) {
                cut(count);
                break;
            }
        }
    });
    // Reached after a failure too, because frame has caught the exception, so a progress display
    // does not stay at a middle value.
    DoProgress(100);
}

// Keeps a reference to the list, which must outlive the returned function. paged calls it with 0
// or with a count no larger than the list, so resize only shrinks.
template <class List>
static std::function<void(qsizetype)> cutter(List& list)
{
    return [&list](qsizetype n) { list.resize(n); };
}

// Reads the size at the time of each call and not when it is created; paged relies on this to
// compare the list before and after a page.
template <class List>
static std::function<qsizetype()> sizer(const List& list)
{
    return [&list] { return list.size(); };
}

// A single request without login or paging. The qualified call to the base method is not virtual;
// an unqualified one would call this override again without end.
void TPvJMicroBlogGeneralApi::GetPublicStatus(TPvMBMicroBlogGetPublicStatusRec request,
                                              TPvMBMicroBlogGetPublicStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::GetPublicStatus(request, result);
    begin(false, false, {}, {});
    frame([&] {
        if (send(Send::Get, request.Url, result.Response))
            ParseXmlStatusList(request.SinceId, root(), result.Statuses);
    });
}

// Defines one status listing per use. The name is pasted into the record types and turned into
// text for the guard message, so GetReplies yields TPvMBMicroBlogGetRepliesRec and "MicroBlog
// GetReplies Circle Count: %d". It fits operations whose request has LoginName, Password, Url,
// SinceId and Count and whose result has Statuses and Response.
#define PV_MB_STATUS_LISTING(name, basic, retry)                                                                        \
    void TPvJMicroBlogGeneralApi::name(TPvMBMicroBlog##name##Rec request, TPvMBMicroBlog##name##ResultRec& result)     \
    {                                                                                                                  \
        TPvJMicroBlogCommonApi::name(request, result);                                                                 \
        begin(false, basic, request.LoginName, request.Password);                                                      \
        paged(QStringLiteral("MicroBlog " #name " Circle Count: %d"), request.Url, retry,                             \
              [&] { return ParseXmlStatusList(request.SinceId, root(), result.Statuses); }, sizer(result.Statuses),  \
              cutter(result.Statuses), request.Count, result.Response);                                               \
    }
// The first flag sends the login, the second asks for a retry on each page; favorites go without
// the retry.
PV_MB_STATUS_LISTING(GetUserStatus, true, true)
PV_MB_STATUS_LISTING(GetReplies, true, true)
PV_MB_STATUS_LISTING(GetFavorites, true, false)
#undef PV_MB_STATUS_LISTING

void TPvJMicroBlogGeneralApi::GetSpecUserStatus(TPvMBMicroBlogGetSpecUserStatusRec request,
                                                TPvMBMicroBlogGetSpecUserStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::GetSpecUserStatus(request, result);
    // Asks without a login, unlike the listings made by the macro.
    begin(false, false, {}, {});
    paged(QStringLiteral("MicroBlog GetSpecUserStatus Circle Count: %d"), request.Url, true,
          [&] { return ParseXmlStatusList(request.SinceId, root(), result.Statuses); }, sizer(result.Statuses),
          cutter(result.Statuses), request.Count, result.Response);
}

void TPvJMicroBlogGeneralApi::GetFriendsStatus(TPvMBMicroBlogGetFriendsStatusRec request,
                                               TPvMBMicroBlogGetFriendsStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::GetFriendsStatus(request, result);
    begin(false, true, request.LoginName, request.Password);
    // The lower bound here is a date, SinceDate, and not a status id as in the other status
    // listings.
    paged(QStringLiteral("MicroBlog GetFriendsStatus Circle Count: %d"), request.Url, true,
          [&] { return ParseXmlStatusListSince(root(), result.Statuses, request.SinceDate); }, sizer(result.Statuses),
          cutter(result.Statuses), request.Count, result.Response);
}

void TPvJMicroBlogGeneralApi::GetDirectMessages(TPvMBMicroBlogGetDirectMessagesRec request,
                                                TPvMBMicroBlogGetDirectMessagesResultRec& result)
{
    TPvJMicroBlogCommonApi::GetDirectMessages(request, result);
    begin(false, true, request.LoginName, request.Password);
    // Messages are bounded by SinceDate as well; gathering, cutting and stopping follow the same
    // rules as for statuses.
    paged(QStringLiteral("MicroBlog GetDirectMessages Circle Count: %d"), request.Url, true,
          [&] { return ParseXmlDirectMessageList(root(), result.Messages, request.SinceDate); }, sizer(result.Messages),
          cutter(result.Messages), request.Count, result.Response);
}

void TPvJMicroBlogGeneralApi::GetComments(TPvMBMicroBlogGetCommentsRec request, TPvMBMicroBlogGetCommentsResultRec& result)
{
    TPvJMicroBlogCommonApi::GetComments(request, result);
    begin(false, true, request.LoginName, request.Password);
    paged(QStringLiteral("MicroBlog GetComments Circle Count: %d"), request.Url, true,
          [&] { return ParseXmlCommentList(request.SinceId, root(), result.Comments); }, sizer(result.Comments),
          cutter(result.Comments), request.Count, result.Response);
}

void TPvJMicroBlogGeneralApi::Search(TPvMBMicroBlogSearchRec request, TPvMBMicroBlogSearchResultRec& result)
{
    TPvJMicroBlogCommonApi::Search(request, result);
    begin(false, false, {}, {});
    // Without a reader nothing is collected and the checks for growth and count do not apply. send
    // clears the response for each page, so result.Response ends up with the reply to the last
    // request.
    paged(QStringLiteral("MicroBlog Search Circle Count: %d"), request.Url, false, {}, {}, {}, 0, result.Response);
}

// Shared by GetFriends and GetFollowers, which differ in the address prepared beforehand and in
// the guard text.
void TPvJMicroBlogGeneralApi::userListing(const QString& guard, const TPvMBMicroBlogUserListRequestRec& request,
                                          TPvMBMicroBlogUserListResultRec& result)
{
    // Codes 2 and 7 get the login with these listings; the other codes are asked without it.
    const bool basic = MicroBlogType == 2 || MicroBlogType == 7;
    begin(false, basic, request.LoginName, request.Password);
    // Called by paged after each usable page. It appends to result.Users across pages, so the
    // check for known ids covers the whole listing so far.
    const auto read = [&] {
        QList<QDomElement> nodes;
        FindXmlNodes(root(), QStringLiteral("user"), false, nodes);
        for (const QDomElement& node : nodes) {
            TPvMBMicroBlogBasicUserProfileRec profile;
            ParseXmlBasicUserProfile(node, profile);
            // The account itself is no friend of its own; a user seen on an earlier page is not added twice.
            if (profile.User.NickName == request.LoginName || UserListContainsId(profile.User.Id, result.Users))
                continue;
            result.Users.append(std::move(profile));
        }
        // Counts the users in the reply, not those added. A page with one user still has that user
        // considered, but ends the listing; a page of 20 known users answers true here and is
        // stopped by paged because the list did not grow.
        return nodes.size() > 1;
    };
    paged(guard, request.Url, false, read, sizer(result.Users), cutter(result.Users), request.Count, result.Response);
}

void TPvJMicroBlogGeneralApi::GetFriends(TPvMBMicroBlogGetFriendsRec request, TPvMBMicroBlogGetFriendsResultRec& result)
{
    TPvJMicroBlogCommonApi::GetFriends(request, result);
    userListing(QStringLiteral("MicroBlog GetFriends Circle Count: %d"), request, result);
}

void TPvJMicroBlogGeneralApi::GetFollowers(TPvMBMicroBlogGetFollowersRec request, TPvMBMicroBlogGetFollowersResultRec& result)
{
    TPvJMicroBlogCommonApi::GetFollowers(request, result);
    userListing(QStringLiteral("MicroBlog GetFollowers Circle Count: %d"), request, result);
}

// Uses its own try block in place of frame because a failure here is merged by MergeVerifyFailure
// and not by MergeRequestFailure.
void TPvJMicroBlogGeneralApi::VerifyCredentials(TPvMBMicroBlogVerifyCredentialsRec request,
                                                TPvMBMicroBlogVerifyCredentialsResultRec& result)
{
    TPvJMicroBlogCommonApi::VerifyCredentials(request, result);
    begin(false, true, request.LoginName, request.Password);
    // Preset so that a rejected reply or an exception leaves the account unverified.
    result.Verified = 0;
    try {
        if (send(Send::Get, request.Url, result.Response)) {
            ParseXmlExtendedUserProfile(root(), result.User);
            // Needs the profile parsed just before, since the verdict is drawn from it together
            // with the raw reply.
            result.Verified = VerifiedFlag(result.User, result.Response);
        }
    } catch (const std::exception& e) {
        MergeVerifyFailure(Caller, e);
    }
}

void TPvJMicroBlogGeneralApi::ShowStatus(TPvMBMicroBlogShowStatusRec request, TPvMBMicroBlogShowStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::ShowStatus(request, result);
    begin(false, false, {}, {});
    frame([&] {
        if (send(Send::Get, request.Url, result.Response))
            ParseXmlStatus(root(), result.Status);
    });
}

void TPvJMicroBlogGeneralApi::ShowUser(TPvMBMicroBlogShowUserRec request, TPvMBMicroBlogShowUserResultRec& result)
{
    TPvJMicroBlogCommonApi::ShowUser(request, result);
    // The login goes along for codes 2 and 7, the same choice as in userListing.
    begin(false, MicroBlogType == 2 || MicroBlogType == 7, request.LoginName, request.Password);
    result.UserFound = 0;
    // A refused request (401 included) fails through the frame: an unauthorised reader is no empty profile.
    frame([&] {
        if (send(Send::Get, request.Url, result.Response))
            ParseXmlExtendedUserProfile(root(), result.User);
        // The id decides whether a user was found. This is tested after an unusable reply as well,
        // so both that case and a profile without an id lead to ReportMissingUser; an exception
        // skips it.
        if (!result.User.User.Id.isEmpty()) {
            result.UserFound = 1;
            return;
        }
        ReportMissingUser(result.Response);
    });
}

void TPvJMicroBlogGeneralApi::FriendShipExists(TPvMBMicroBlogFriendShipExistsRec request,
                                               TPvMBMicroBlogFriendShipExistsResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipExists(request, result);
    begin(false, false, {}, {});
    // 0 stands for "not friends" and also for a failed request, so a caller has to look at the
    // execution status to tell them apart.
    result.Exists = 0;
    frame([&] {
        if (send(Send::Get, request.Url, result.Response))
            result.Exists = ParseBoolText(ReadXmlText(root(), QStringLiteral("friends"))) ? 1 : 0;
    });
}

void TPvJMicroBlogGeneralApi::UpdateStatus(TPvMBMicroBlogUpdateStatusRec request, TPvMBMicroBlogUpdateStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::UpdateStatus(request, result);
    // The form flag is set because the parameters travel in the body as a form.
    begin(true, true, request.LoginName, request.Password);
    const QString text = URLEncodeText(request.Text, true);
    const QString& reply = request.InReplyToStatusId;
    QString body;
    switch (MicroBlogType) {
    case 2:
    case 4:
        // No separator is put after SourcePart, so it must be empty or end with its own "&". The
        // same holds for the other bodies built here and in SendDirectMessage. The reply id is
        // left out altogether when empty, so no blank parameter is sent.
        body = request.SourcePart + (reply.isEmpty() ? QString() : QStringLiteral("in_reply_to_status_id=") + enc(*this, reply) + u'&')
               + QStringLiteral("status=") + text;
        break;
    // Encoding the percent signs once more is enough for the second decoding: "&" becomes "%26"
    // and then "%2526"; the first decoding gives back "%26", the second "&". The reply id is
    // encoded once.
    case 5:
    case 6:
        // These services decode the text twice.
        body = request.SourcePart + (reply.isEmpty() ? QString() : QStringLiteral("digu_id=") + enc(*this, reply) + u'&')
               + QStringLiteral("content=") + QString(text).replace(u'%', QStringLiteral("%25"));
        break;
    case 7:
        // The key is read from Settings at each call, so a changed setting applies to the next
        // status.
        body = request.SourcePart + QStringLiteral("api_key=") + enc(*this, Settings.Value(QStringLiteral("Follow5ApiKey"))) + u'&'
               + (reply.isEmpty() ? QString() : QStringLiteral("id=") + enc(*this, reply) + u'&') + QStringLiteral("status=") + text;
        break;
    default:
        break;
    }
    frame([&] {
        if (send(Send::PostForm, request.Url, result.Response, body))
            ParseXmlStatus(root(), result.Status);
    });
}

void TPvJMicroBlogGeneralApi::SendDirectMessage(TPvMBMicroBlogDirectMessagessRec request,
                                                TPvMBMicroBlogDirectMessagesResultRec& result)
{
    TPvJMicroBlogCommonApi::SendDirectMessage(request, result);
    begin(true, true, request.LoginName, request.Password);
    // The recipient in UTF-8 like the text: a name with "&" or "=" must not add form pairs.
    const QString to = enc(*this, request.Recipient);
    const QString text = URLEncodeText(request.Text, true);
    QString body;
    switch (MicroBlogType) {
    case 2:
    case 4:
    case 7:
        // The reply id comes last and is optional. The branch for codes 5 and 6 uses other
        // parameter names and does not send InReplyToId.
        body = request.SourcePart + QStringLiteral("user=") + to + QStringLiteral("&text=") + text;
        if (!request.InReplyToId.isEmpty())
            body += QStringLiteral("&in_reply_to_id=") + enc(*this, request.InReplyToId);
        break;
    case 5:
    case 6:
        body = request.SourcePart + QStringLiteral("content=") + text + QStringLiteral("&message=0&receiveUserId=") + to;
        break;
    default:
        break;
    }
    frame([&] {
        if (send(Send::PostForm, request.Url, result.Response, body))
            ParseXmlDirectMessage(root(), result.Message);
    });
}

void TPvJMicroBlogGeneralApi::DestroyStatus(TPvMBMicroBlogDestroyStatusRec request, TPvMBMicroBlogDestroyStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::DestroyStatus(request, result);
    begin(false, true, request.LoginName, request.Password);
    // Stays 0 unless the service confirms the deletion.
    result.Deleted = 0;
    frame([&] {
        // Codes 2 and 4 expect an empty POST here, while 5, 6 and 7 are asked with a GET.
        if (!send(sendByService(Send::PostEmpty, Send::Get, Send::Get), request.Url, result.Response))
            return;
        // This service replies with a bare truth value in the root element and no status. The
        // comparison is exact, so "True" or surrounding spaces count as not deleted.
        if (MicroBlogType == 7) {
            result.Deleted = root().text() == u"true" ? 1 : 0;
            return;
        }
        ParseXmlStatus(root(), result.Status);
        // Set after parsing, so an exception from ParseXmlStatus leaves Deleted at 0.
        result.Deleted = 1;
    });
}

void TPvJMicroBlogGeneralApi::FriendShipCreate(TPvMBMicroBlogFriendShipCreateRec request,
                                               TPvMBMicroBlogFriendShipCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipCreate(request, result);
    begin(false, true, request.LoginName, request.Password);
    // The result for failures, and the fallback for answers that the branches below do not
    // recognise.
    result.Relation = 2;
    frame([&] {
        const bool usable = send(sendByService(Send::PostEmpty, Send::Get, Send::PostEmpty), request.Url, result.Response);
        if (!usable) {
            // Jiwai answers an account already followed with an empty reply; a failed transfer is no answer.
            if (MicroBlogType == 2 && result.Response.isEmpty())
                result.Relation = 5;
            return;
        }
        switch (MicroBlogType) {
        case 2:
        case 4:
            // Assigned before the profile is read: if parsing throws, the relation stays 4,
            // because the service has already accepted the request.
            result.Relation = 4;
            ParseXmlBasicUserProfile(root(), result.User);
            break;
        case 5:
        case 6: {
            // Translates the number in the reply into the relation code: "1" gives 4, "-3" gives
            // 7, and a number not in the table, such as 9, gives 2. The table is built once, on
            // first use.
            static const QHash<int, std::uint8_t> kRelations{{0, 1}, {1, 4}, {2, 5}, {3, 6}, {-3, 7}, {-2, 3}, {-1, 2}};
            result.Relation = kRelations.value(ParseIntText(root().text().trimmed()), 2);
            break;
        }
        // An exact "false" keeps the preset 2; any other text is taken as success and the root is
        // read as a user profile.
        case 7:
            if (root().text() != u"false") {
                result.Relation = 4;
                ParseXmlBasicUserProfile(root(), result.User);
            }
            break;
        default:
            break;
        }
    });
}

void TPvJMicroBlogGeneralApi::FriendShipDestroy(TPvMBMicroBlogFriendShipDestroyRec request,
                                                TPvMBMicroBlogFriendShipDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipDestroy(request, result);
    begin(false, true, request.LoginName, request.Password);
    // The values here are 0 for not removed and 1 for removed; they do not follow the codes that
    // FriendShipCreate assigns.
    result.Relation = 0;
    frame([&] {
        if (!send(sendByService(Send::PostEmpty, Send::Get, Send::PostEmpty), request.Url, result.Response))
            return;
        // Code 7 answers with a truth value and no profile, so result.User is not filled here for
        // it.
        if (MicroBlogType == 7) {
            result.Relation = root().text() == u"true" ? 1 : 0;
            return;
        }
        ParseXmlBasicUserProfile(root(), result.User);
        // Comes after the profile is parsed, so unlike in FriendShipCreate a parsing exception
        // leaves the preset value.
        result.Relation = 1;
    });
}

void TPvJMicroBlogGeneralApi::FavoritesCreate(TPvMBMicroBlogFavoritesCreateRec request,
                                              TPvMBMicroBlogFavoritesCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::FavoritesCreate(request, result);
    begin(false, true, request.LoginName, request.Password);
    frame([&] {
        if (send(Send::PostEmpty, request.Url, result.Response))
            ParseXmlStatus(root(), result.Status);
    });
}

void TPvJMicroBlogGeneralApi::FavoritesDestroy(TPvMBMicroBlogFavoritesDestroyRec request,
                                               TPvMBMicroBlogFavoritesDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::FavoritesDestroy(request, result);
    begin(false, true, request.LoginName, request.Password);
    frame([&] {
        // Not done through sendByService, which would give Send::None for codes outside its list;
        // here these are still sent an empty POST.
        const Send how = MicroBlogType == 5 || MicroBlogType == 6 ? Send::Get : Send::PostEmpty;
        if (send(how, request.Url, result.Response))
            ParseXmlStatus(root(), result.Status);
    });
}

void TPvJMicroBlogGeneralApi::BlocksCreate(TPvMBMicroBlogBlocksCreateRec request, TPvMBMicroBlogBlocksCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::BlocksCreate(request, result);
    begin(false, true, request.LoginName, request.Password);
    // The same request form serves all codes, and the reply is read as the extended profile of the
    // user concerned; BlocksDestroy works alike.
    frame([&] {
        if (send(Send::PostEmpty, request.Url, result.Response))
            ParseXmlExtendedUserProfile(root(), result.User);
    });
}

void TPvJMicroBlogGeneralApi::BlocksDestroy(TPvMBMicroBlogBlocksDestroyRec request, TPvMBMicroBlogBlocksDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::BlocksDestroy(request, result);
    begin(false, true, request.LoginName, request.Password);
    frame([&] {
        if (send(Send::PostEmpty, request.Url, result.Response))
            ParseXmlExtendedUserProfile(root(), result.User);
    });
}

void TPvJMicroBlogGeneralApi::DestroyDirectMessasge(TPvMBMicroBlogDestroyDirectMessasgeRec request,
                                                    TPvMBMicroBlogDestroyDirectMessasgeResultRec& result)
{
    TPvJMicroBlogCommonApi::DestroyDirectMessasge(request, result);
    begin(false, true, request.LoginName, request.Password);
    result.Deleted = 0;
    frame([&] {
        if (!send(Send::PostEmpty, request.Url, result.Response))
            return;
        ParseXmlDirectMessage(root(), result.Message);
        // Reached after a usable reply whose message could be parsed; otherwise Deleted keeps the
        // 0 from above.
        result.Deleted = 1;
    });
}

void TPvJMicroBlogGeneralApi::ReplyComment(TPvMBMicroBlogReplyCommentRec request, TPvMBMicroBlogReplyCommentResultRec& result)
{
    TPvJMicroBlogCommonApi::ReplyComment(request, result);
    begin(true, true, request.LoginName, request.Password);
    frame([&] {
        // The body is empty, so whatever the service needs to know about the reply must already be
        // in the address.
        if (send(Send::PostEmpty, request.Url, result.Response))
            ParseXmlComment(root(), result.Comment);
    });
}

void TPvJMicroBlogGeneralApi::DeleteComment(TPvMBMicroBlogDeleteCommentRec request, TPvMBMicroBlogDeleteCommentResultRec& result)
{
    TPvJMicroBlogCommonApi::DeleteComment(request, result);
    begin(false, true, request.LoginName, request.Password);
    result.Deleted = 0;
    frame([&] {
        // No service of this client deletes comments: nothing is sent and the empty reply is judged.
        if (!send(Send::None, request.Url, result.Response))
            return;
        ParseXmlComment(root(), result.Comment);
        result.Deleted = 1;
    });
}

void TPvJMicroBlogGeneralApi::UpdateStatusWithPic(TPvMBMicroBlogUpdateStatusWithPicRec request,
                                                  TPvMBMicroBlogUpdateStatusWithPicResultRec& result)
{
    TPvJMicroBlogCommonApi::UpdateStatusWithPic(request, result);
    // No form header, even though codes 5 and 6 post a form: their content type comes from the
    // multipart stream, as it has to name the boundary used in the body.
    begin(false, true, request.LoginName, request.Password);
    frame([&] {
        // Codes other than 5 and 6 get an empty POST to the prepared address, and the picture file
        // is not opened for them.
        if (MicroBlogType != 5 && MicroBlogType != 6) {
            if (send(Send::PostEmpty, request.Url, result.Response))
                ParseXmlStatus(root(), result.Status);
            return;
        }
        QFile file(request.PicturePath);
        // Checked before anything is sent, so an unreadable picture does not lead to a post
        // without one. frame turns the exception into the execution status.
        if (request.PicturePath.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw pv::Exception(QStringLiteral("The picture \"%1\" cannot be read.").arg(request.PicturePath));
        // The whole picture is held in memory. bytes, picture and form are used during the upload,
        // so they must stay alive until the post returns; the order of declaration also destroys
        // form before the buffer it reads from.
        QByteArray bytes = file.readAll();
        QBuffer picture(&bytes);
        picture.open(QIODevice::ReadOnly);
        TPvMultiPartFormDataStream form;
        form.AddFormField(QStringLiteral("content"), request.Text);
        form.AddFile(QStringLiteral("image0"), request.PictureFileName, request.ContentType, &picture);
        form.AddFormField(QStringLiteral("uploadImg"), QStringLiteral("xiexiezhichi"));
        // Ends the multipart body, so further fields have to be added above this line.
        form.CloseParts();
        // Repeats the steps of send by hand, because send has no way to pass a content type of its
        // own. A change to the order of header, trace and check there belongs here too.
        Caller.SetURL(request.Url);
        Caller.SetCustomHeader(CustomHeader);
        Caller.PostStreamWithContentType(&form, form.ContentType(), result.Response);
        TraceResponse(result.Response);
        if (CheckReply(result.Response))
            ParseXmlStatus(root(), result.Status);
    });
}
