// The factory export of PvLkSystemRes.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"

#include "platform/LibraryExport.h"

#include <QDir>
#include <QFile>

namespace {

class TPvLkSystemRes final : public pv::InterfacedObject<IPvLkSystemRes> {
public:
    bool GetPingServiceProviders(TPvLkPingServiceProviderArray& providers, QString& message) override
    {
        providers.clear();
        message.clear();
        static const struct {
            const char* name;
            const char* url;
            bool shown;
        } rows[] = {
            {"Ping-o-Matic", "http://rpc.pingomatic.com/", true},
            {"Weblogs.com", "http://rpc.weblogs.com/RPC2", false},
        };
        int id = 1;
        for (const auto& row : rows)
            providers.append({id++, QString::fromLatin1(row.name), QString::fromLatin1(row.url), false, row.shown});
        return true;
    }

    bool GetTagLinkProviders(TPvLkTagLinkProviderArray& providers, QString& message) override
    {
        providers.clear();
        message.clear();
        providers.append({1, QStringLiteral("Wikipedia"), QStringLiteral("https://en.wikipedia.org/wiki/%s")});
        providers.append({2, QStringLiteral("Flickr"), QStringLiteral("https://www.flickr.com/photos/tags/%s")});
        return true;
    }

    bool GetBlogCommentTemplate(const TPvLkGetBlogCommentTemplateRec& request,
                                TPvLkGetBlogCommentTemplateResultRec& result) override
    {
        if (request.Folder.isEmpty() || !QDir().mkpath(request.Folder))
            return false;
        const QString page = QDir(request.Folder).filePath(QStringLiteral("CommentPage.html"));
        const QString item = QDir(request.Folder).filePath(QStringLiteral("CommentItem.html"));
        if (!writeText(page, "<html><head><meta charset=\"utf-8\"></head><body>%COMMENTS%</body></html>\n") ||
            !writeText(item, "<div class=\"comment\"><b>%AUTHOR%</b> %DATE%<p>%CONTENT%</p></div>\n"))
            return false;
        result.Value1 = page;
        result.Value2 = item;
        return true;
    }

private:
    static bool writeText(const QString& path, const char* text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(text) >= 0;
    }
};

} // namespace

// A new object on every call.
PV_EXPORT void GetSystemRes(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkSystemRes>()); });
}
