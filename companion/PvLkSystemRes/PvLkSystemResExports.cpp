// The factory export of PvLkSystemRes.
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"

#include "platform/LibraryExport.h"

#include <QDir>
#include <QFile>


// ---- the microblog services offered and their icons
namespace PvSystemResMicroBlogs {

// The checksum PNG requires for each chunk, computed bit by bit without a table, which is enough
// for icons this small. For the four bytes "IEND" it gives 0xAE426082.
std::uint32_t crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and disturb the upper 24 bits.
        crc ^= std::uint8_t(c);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data. The type must have four characters. An empty chunk such as IEND
// comes to 12 bytes.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    // PNG numbers are stored with the highest byte first, so 16 becomes 00 00 00 10.
    const auto be32 = [&png](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.append(char((v >> shift) & 0xFF));
    };
    be32(std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    be32(crc32(typed));
}

// A 16 x 16 icon of one colour with a darker frame, as PNG.
QByteArray icon(std::uint32_t rgb)
{
    QByteArray raw;
    for (int y = 0; y < 16; ++y) {
        // Each PNG row starts with a filter byte, and 0 means unfiltered. The raw data is thus 16
        // rows of 1 + 16 * 3 bytes, 784 in all.
        raw.append('\0');
        for (int x = 0; x < 16; ++x) {
            const bool frame = x == 0 || y == 0 || x == 15 || y == 15;
            // Bytes go out as red, green, blue. The frame halves each one separately: 0x1DA1F2
            // becomes 0x0E5079.
            for (int shift : {16, 8, 0})
                raw.append(char(((rgb >> shift) & 0xFF) >> (frame ? 1 : 0)));
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The explicit length is needed because the data contains zero bytes, at which a plain string
    // would end. The size and pixel format given here must agree with the rows built above.
    appendChunk(png, "IHDR", QByteArray("\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 13));
    appendChunk(png, "IDAT", qCompress(raw).mid(4)); // without Qt's length prefix: a zlib stream
    appendChunk(png, "IEND", {});
    return png;
}

// The codes are written out because they are not row positions: 13 is followed by 15. Rows can be
// moved without changing a service's code.
const struct {
    std::int32_t code;
    const char* name;
    const char* description;
    std::uint32_t colour;
} kServices[] = {
    {1, "Twitter", "Short messages to followers worldwide.", 0x1DA1F2},
    {2, "Jiwai", "Short messages by web, phone and messenger.", 0x6A9F2E},
    {3, "Fanfou", "Short messages among friends.", 0x00A0D8},
    {4, "Zuosa", "Short messages among friends.", 0xE07B1A},
    {5, "Digu", "Short messages among friends.", 0x2E7DB7},
    {6, "Huotu", "Short messages among friends.", 0xC8402A},
    {7, "Follow5", "Short messages among friends.", 0x7A4FB0},
    {8, "Sina Weibo", "Short messages with pictures and reposts.", 0xE6162D},
    {9, "Sina Weibo (second account kind)", "Short messages with pictures and reposts.", 0xB3122A},
    {10, "Tencent Weibo", "Short messages with pictures and reposts.", 0x3B8ED8},
    {11, "NetEase Weibo", "Short messages with pictures and reposts.", 0xD0021B},
    {12, "Sohu Weibo", "Short messages with pictures and comments.", 0xF0A30A},
    {13, "Plurk", "Short messages on a timeline.", 0xCF682F},
    {15, "Renren", "Status messages among friends.", 0x005EAC},
};

} // namespace PvSystemResMicroBlogs

namespace {

// The comment browser's page: the comments go where $PV_LK_BC_BODY stands; the script walks them.
const char* const kCommentPage = R"PVHTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>
body { font-family: sans-serif; font-size: 10pt; margin: 8px; background: #ffffff; color: #202020; }
.pvcomment { border: 1px solid #d4dbe6; border-radius: 3px; margin: 0 0 10px 0; padding: 6px 8px; }
.pvcomment.pvselected { border-color: #3b78c4; background: #f2f7fd; }
.pvhead { color: #4a5a70; margin-bottom: 4px; }
.pvtitle { font-weight: bold; }
.pvindex { float: right; color: #8a96a8; }
.pvcontent { margin: 4px 0; }
.pvlink { font-size: 9pt; }
</style>
<script>
var pvSelected = "";
function pvComments() { return document.getElementsByClassName("pvcomment"); }
function pvCurrentIndex() {
  var items = pvComments();
  for (var i = 0; i < items.length; i++)
    if (items[i].id === pvSelected) return i;
  return 0;
}
function showThisElement(el) {
  if (!el) return;
  var items = pvComments();
  for (var i = 0; i < items.length; i++) items[i].classList.remove("pvselected");
  el.classList.add("pvselected");
  pvSelected = el.id;
  el.scrollIntoView();
}
function showNext() {
  var items = pvComments();
  var i = pvCurrentIndex();
  if (i + 1 < items.length) showThisElement(items[i + 1]);
}
function showPrevious() {
  var items = pvComments();
  var i = pvCurrentIndex();
  if (i > 0) showThisElement(items[i - 1]);
}
function getSelectedComment() {
  return pvSelected === "" ? "PV_LK_NO_SELECTED_COMMENT" : pvSelected;
}
document.addEventListener("DOMContentLoaded", function () {
  var links = document.getElementsByClassName("pvlink");
  for (var i = 0; i < links.length; i++)
    if (!links[i].getAttribute("href")) links[i].style.display = "none";
});
</script>
</head>
<body>
$PV_LK_BC_BODY
</body></html>
)PVHTML";

// One comment of the page.
const char* const kCommentItem = R"PVHTML(<div class="pvcomment" id="$PV_LK_BC_ID">
<div class="pvhead"><span class="pvindex">#$PV_LK_BC_INDEX</span><span class="pvtitle">$PV_LK_BC_TITLE</span><br>
<span class="pvauthor">$PV_LK_BC_AUTHOR</span> &middot; <span class="pvdate">$PV_LK_BC_DATE</span></div>
<div class="pvcontent">$PV_LK_BC_CONTENT</div>
<a class="pvlink" href="$PV_LK_BC_PERMALINK">Permalink</a>
</div>
)PVHTML";

// Answers each request from constant tables and templates and keeps no state between calls.
// Results go into the caller's objects, which the list and tag queries clear first, so a reused
// one does not gather old entries.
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
        // Ids follow the row order, Ping-o-Matic 1 and Weblogs.com 2, so inserting or moving a row
        // renumbers the providers after it.
        int id = 1;
        for (const auto& row : rows)
            providers.append({id++, QString::fromLatin1(row.name), QString::fromLatin1(row.url), false, row.shown});
        return true;
    }

    bool GetTagLinkProviders(TPvLkTagLinkProviderArray& providers, QString& message) override
    {
        providers.clear();
        message.clear();
        // The %s stays in the address as the place for the tag; nothing is filled in here.
        providers.append({1, QStringLiteral("Wikipedia"), QStringLiteral("https://en.wikipedia.org/wiki/%s")});
        providers.append({2, QStringLiteral("Flickr"), QStringLiteral("https://www.flickr.com/photos/tags/%s")});
        return true;
    }

    // Writes the page and the comment template into the requested folder, creating it when needed,
    // and returns their two paths. The result is touched only after both files are written.
    bool GetBlogCommentTemplate(const TPvLkGetBlogCommentTemplateRec& request,
                                TPvLkGetBlogCommentTemplateResultRec& result) override
    {
        // Kind 0, the comment browser's page, is the only one.
        if (request.Number != 0 || request.Folder.isEmpty() || !QDir().mkpath(request.Folder))
            return false;
        const QString page = QDir(request.Folder).filePath(QStringLiteral("CommentPage.html"));
        const QString item = QDir(request.Folder).filePath(QStringLiteral("CommentItem.html"));
        // The texts are written with their $PV_LK_BC_ marks still in place. Files of the same
        // names from an earlier call are overwritten, and if the second write fails the first file
        // stays behind.
        if (!writeText(page, kCommentPage) || !writeText(item, kCommentItem))
            return false;
        result.Value1 = page;
        result.Value2 = item;
        return true;
    }

    bool GetHTMLTagProperties(const QString& tagName, TPvLkHTMLTagPropertiesRec& description, QString& errorText) override
    {
        // Cleared before the search, so an unknown tag leaves an empty description next to the
        // error text.
        description = {};
        errorText.clear();
        for (const TagDescription& tag : kTagDescriptions) {
            // The match is exact: the table holds lower-case names, so "IMG" finds nothing.
            if (tagName != QLatin1String(tag.name))
                continue;
            description.TagName = tagName;
            for (const AttributeDescription& a : tag.attributes) {
                // The array has a fixed size and its unused entries are zero, so the first null
                // name ends the list.
                if (!a.name)
                    break;
                TPvLkHTMLTagAttributeRec rec;
                rec.Name = QString::fromLatin1(a.name);
                // Without a value list the attribute's Values stay empty, which stands for free
                // text; "ltr|rtl" gives two entries.
                if (a.values)
                    rec.Values = QString::fromLatin1(a.values).split(QLatin1Char('|'));
                description.Attributes.append(rec);
            }
            // The ten common events come first and the tag's own follow: "a" ends up with 12,
            // "table" with only the 10.
            description.Events = QString::fromLatin1(kPointerAndKeyEvents).split(QLatin1Char('|'));
            if (tag.extraEvents)
                description.Events += QString::fromLatin1(tag.extraEvents).split(QLatin1Char('|'));
            return true;
        }
        errorText = QStringLiteral("There is no description of the tag <%1>.").arg(tagName);
        return false;
    }

    bool GetSupportedMicroBlogs(TPvLkSupportedMicroBlogInfoArray& services, QString& message) override
    {
        services.clear();
        message.clear();
        // The icons are built anew on every call; nothing is cached. The fourth field is a label
        // made from the name, such as "Twitter account".
        for (const auto& row : PvSystemResMicroBlogs::kServices)
            services.append({row.code, QString::fromUtf8(row.name), QString::fromUtf8(row.description),
                             QString::fromLatin1("%1 account").arg(QString::fromUtf8(row.name)), QString(), QString(),
                             PvSystemResMicroBlogs::icon(row.colour)});
        return true;
    }

private:
    struct AttributeDescription {
        const char* name;
        const char* values; // "|"-separated, or null for free text
    };
    // One described tag. The table is built at compile time, so an entry with more than 24
    // attributes does not compile, and shorter ones are filled up with nulls.
    struct TagDescription {
        const char* name;
        AttributeDescription attributes[24];
        // Separated by "|" like the values; null when the tag has only the common events.
        const char* extraEvents;
    };
    // The events every one of the described tags takes.
    static constexpr const char* kPointerAndKeyEvents =
        "onclick|ondblclick|onmousedown|onmouseup|onmouseover|onmousemove|onmouseout|onkeypress|onkeydown|onkeyup";
    // Shared by the rel and rev attributes of the "a" tag.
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

    // Writes the text up to its terminating zero and replaces any earlier content. The file is
    // opened without text mode, so line ends are stored as they stand in the template. A write
    // error comes back as -1 and gives false.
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
    // Separate objects cost callers nothing here, since the class has no fields and each instance
    // gives the same answers.
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkSystemRes>()); });
}
