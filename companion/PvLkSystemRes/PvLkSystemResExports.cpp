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

    bool GetHTMLTagProperties(const QString& tagName, TPvLkHTMLTagPropertiesRec& description, QString& errorText) override
    {
        description = {};
        errorText.clear();
        for (const TagDescription& tag : kTagDescriptions) {
            if (tagName != QLatin1String(tag.name))
                continue;
            description.TagName = tagName;
            for (const AttributeDescription& a : tag.attributes) {
                if (!a.name)
                    break;
                TPvLkHTMLTagAttributeRec rec;
                rec.Name = QString::fromLatin1(a.name);
                if (a.values)
                    rec.Values = QString::fromLatin1(a.values).split(QLatin1Char('|'));
                description.Attributes.append(rec);
            }
            description.Events = QString::fromLatin1(kPointerAndKeyEvents).split(QLatin1Char('|'));
            if (tag.extraEvents)
                description.Events += QString::fromLatin1(tag.extraEvents).split(QLatin1Char('|'));
            return true;
        }
        errorText = QStringLiteral("There is no description of the tag <%1>.").arg(tagName);
        return false;
    }

private:
    struct AttributeDescription {
        const char* name;
        const char* values; // "|"-separated, or null for free text
    };
    struct TagDescription {
        const char* name;
        AttributeDescription attributes[24];
        const char* extraEvents;
    };
    // The events every one of the described tags takes.
    static constexpr const char* kPointerAndKeyEvents =
        "onclick|ondblclick|onmousedown|onmouseup|onmouseover|onmousemove|onmouseout|onkeypress|onkeydown|onkeyup";
    static constexpr const char* kLinkTypes = "alternate|appendix|bookmark|chapter|contents|copyright|glossary|help|"
                                              "index|next|nofollow|noopener|noreferrer|prev|section|start|stylesheet|"
                                              "subsection";
    static constexpr TagDescription kTagDescriptions[] = {
        {"a",
         {{"href", nullptr}, {"title", nullptr}, {"target", "_blank|_parent|_self|_top"}, {"name", nullptr},
          {"id", nullptr}, {"class", nullptr}, {"style", nullptr}, {"rel", kLinkTypes}, {"rev", kLinkTypes},
          {"hreflang", nullptr}, {"type", nullptr}, {"charset", nullptr}, {"accesskey", nullptr}, {"tabindex", nullptr},
          {"shape", "circle|default|poly|rect"}, {"coords", nullptr}, {"lang", nullptr}, {"dir", "ltr|rtl"}},
         "onfocus|onblur"},
        {"img",
         {{"src", nullptr}, {"alt", nullptr}, {"title", nullptr}, {"height", nullptr}, {"width", nullptr},
          {"align", "bottom|left|middle|right|top"}, {"border", nullptr}, {"hspace", nullptr}, {"vspace", nullptr},
          {"name", nullptr}, {"id", nullptr}, {"class", nullptr}, {"style", nullptr}, {"longdesc", nullptr},
          {"usemap", nullptr}, {"ismap", "ismap"}, {"lang", nullptr}, {"dir", "ltr|rtl"}},
         "onload|onerror|onabort"},
        {"table",
         {{"summary", nullptr}, {"width", nullptr}, {"border", nullptr},
          {"frame", "above|below|border|box|hsides|lhs|rhs|void|vsides"}, {"rules", "all|cols|groups|none|rows"},
          {"cellspacing", nullptr}, {"cellpadding", nullptr}, {"align", "center|left|right"}, {"bgcolor", nullptr},
          {"id", nullptr}, {"class", nullptr}, {"style", nullptr}, {"title", nullptr}, {"lang", nullptr},
          {"dir", "ltr|rtl"}},
         nullptr},
    };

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
