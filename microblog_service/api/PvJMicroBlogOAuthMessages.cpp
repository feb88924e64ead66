// The message and comment listings of the OAuth client.
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"
#include "microblog_service/api/PvJMicroBlogOAuthShared.h"
#include "platform/Format.h"

using pvmb::enc;
using pvmb::kMethodGet;

namespace {

constexpr int kRequestLimit = 500;

// The maximum-count cut of a listing: answers whether it ended the list.
template <class List>
bool cutToCount(List& list, std::int32_t count)
{
    if (count <= 0 || list.size() < count)
        return false;
    list.resize(count);
    return true;
}

} // namespace

// One paged listing: address(page, out) answers whether there is a page to ask; read() whether
// to go on after an accepted page; cut() whether the maximum count ended the list; failGuard()
// empties the list and raises the guard message.
void TPvJMicroBlogOAuthApi::pagedListing(const std::function<bool(int, QString&)>& address,
                                         const std::function<bool()>& read, const std::function<bool()>& cut,
                                         const std::function<void(const QString&, const QByteArray&)>& failGuard,
                                         QByteArray& response)
{
    PageTime.clear();
    Cursor.clear();
    m_http.SetOnProgress({});
    DoProgress(10);
    runFrame([&] {
        QString url;
        QByteArray reply;
        for (int page = 1; Continue; ++page) {
            if (!address(page, url))
                break;
            SendSignedRequest(url, kMethodGet, reply);
            response = reply;
            TraceResponse(reply);
            if (++m_requestCount > kRequestLimit)
                failGuard(url, reply);
            ReportPageProgress(page);
            if (!CheckReply(reply))
                break;
            if (!read() || cut())
                break;
        }
    });
    DoProgress(100);
}

void TPvJMicroBlogOAuthApi::GetDirectMessages(TPvMBMicroBlogGetDirectMessagesRec request,
                                              TPvMBMicroBlogGetDirectMessagesResultRec& result)
{
    TPvJMicroBlogCommonApi::GetDirectMessages(request, result);
    ResetExecutionStatus();
    QString cursor; // NetEase Weibo: the id of the last message read
    const auto address = [&](int page, QString& out) {
        switch (MicroBlogType) {
        case 10:
            if (page == 1) {
                out = FillMarkers(request.Url, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
                return true;
            }
            if (result.Messages.isEmpty() || PageTime.isEmpty())
                return false;
            out = FillMarkers(request.Url, {QStringLiteral("1"), PageTime, result.Messages.back().Id});
            return true;
        case 11:
            return FillSinceIdTemplate(request.Url, cursor, out);
        case 13:
            out = request.Url;
            if (request.SinceDate != 0)
                out += QStringLiteral("&offset=") + enc(FormatRequestDate(request.SinceDate));
            return true; // one page: the reader ends it
        default:
            return FillPageTemplateEx(request.Url, page, out, PageTime);
        }
    };
    const auto read = [&] {
        const qsizetype before = result.Messages.size();
        if (!pvmb::isJson(MicroBlogType))
            return ParseXmlDirectMessageList(singleItemNode(), result.Messages, request.SinceDate);
        const bool more = ParseJsonDirectMessageList(Json.GetRoot(), result.Messages, request.SinceDate);
        const bool added = result.Messages.size() > before;
        if (MicroBlogType == 11 && added)
            cursor = result.Messages.back().Id;
        return MicroBlogType != 13 && more && added;
    };
    const auto cut = [&] { return cutToCount(result.Messages, request.Count); };
    const auto guard = [&](const QString& url, const QByteArray& reply) {
        result.Messages.clear();
        // The address is the unsigned one: no signature or token reaches a message.
        throw pv::Exception(pv::Format(QStringLiteral("MicroBlog GetDirectMessages Circle Count: %d; Link: %s;FCursor: %s; "
                                                      "TimeStamp: %s; Response: %s"),
                                       m_requestCount, url, cursor, PageTime, DecodeReplyText(reply)));
    };
    pagedListing(address, read, cut, guard, result.Response);
}

void TPvJMicroBlogOAuthApi::GetComments(TPvMBMicroBlogGetCommentsRec request, TPvMBMicroBlogGetCommentsResultRec& result)
{
    TPvJMicroBlogCommonApi::GetComments(request, result);
    ResetExecutionStatus();
    // Comment listings are XML on every service (Sohu Weibo's too): checked and read as XML.
    const std::uint8_t format = ReplyFormat;
    ReplyFormat = PvMicroBlogReplyFormat::Xml;
    const auto address = [&](int page, QString& out) {
        if (MicroBlogType != 10)
            return FillPageTemplate(request.Url, page, out);
        if (page == 1) {
            out = FillMarkers(request.Url, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
            return true;
        }
        if (result.Comments.isEmpty() || PageTime.isEmpty())
            return false;
        out = FillMarkers(request.Url, {QStringLiteral("1"), PageTime, result.Comments.back().Status.Id});
        return true;
    };
    const auto read = [&] { return ParseXmlCommentList(request.SinceId, singleItemNode(), result.Comments); };
    const auto cut = [&] { return cutToCount(result.Comments, request.Count); };
    const auto guard = [&](const QString&, const QByteArray&) {
        result.Comments.clear();
        throw pv::Exception(pv::Format(QStringLiteral("MicroBlog GetComments Circle Count: %d"), m_requestCount));
    };
    pagedListing(address, read, cut, guard, result.Response);
    ReplyFormat = format;
}
