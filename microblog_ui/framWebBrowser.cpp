/*
 * Turns microblog statuses into HTML blocks and shows them in a page held by a viewer that is
 * bound by name at run time. InitializeBrowser creates the view, writes a page file with the style
 * sheet and an empty root section, and starts loading it; posts handed over before the load ends
 * are held and drawn by pageLoaded. For each post render fills string templates through
 * FillTemplate, with status markup passed through SanitizeStatusHtml and plain text through esc,
 * and inserts the block into the root section. The page file, background images and avatar
 * pictures share the folder m_folder.
 */
#include "microblog_ui/framWebBrowser.h"

#include "core/PvAmbrel.h"
#include "core/PvJSystemUtils.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/dmResourceManager.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace {

// The id of the page's one div. ClearSection and InsertHTML find the place for the statuses by it,
// so the page and both calls use this constant.
const QString kRootSection = QStringLiteral("PvRootSection");

// The two bracketed names are filled in by InitializeBrowser with image file names before the
// sheet goes into the page.
const QString kStyleSheet = QStringLiteral(
    "body{font-family: Segoe Print,Trebuchet MS;} img{border: 1px solid RGB(204, 204, 204);} "
    ".PvStyleQuotedTweetContentBorder{text-align: left; color: #131313; width: 500px; line-height: 150%; "
    "background-color:  #f8f8f8; background-image: url('[PvBackQuoteImage]'); background-position: left top; "
    "background-repeat: no-repeat; margin: 0px 0px 16px -11px; padding: 24px 24px 20px 46px; display: inline-block; "
    "position: relative; z-index: 10000;} .PvStyleQuotedTweetContentBorderControlledWidth{width: "
    "expression(document.body.clientWidth > 610? \"610px\": (document.body.clientWidth < 400? \"400px\": \"auto\"));} "
    ".PvStyleQuotedTweetContentBorderRelativeWidth{width: 100%;} .PvStyleTweetContentBorder{margin: 6px 0px 1em; "
    "padding: 8px 14px 12px; background-color: rgb(248, 248, 248);} .PvStyleTweetAvatarSection{width: 100%;} "
    ".PvStyleTweetContentSection{} .PvStyleTweetAvatar{margin-top: 0px !important; margin-right: 10px; width: 50px "
    "!important; height: 50px !important;} .PvStyleTweetUsername{margin: 0px; padding: 0px 0px 6px; font-size: 15px; "
    "font-weight: bold; line-height: 22px;} .PvTweetDisplayName{color: rgb(153, 153, 153); font-size: 12px; "
    "font-style: normal; font-variant: normal; font-weight: normal; letter-spacing: normal; line-height: 16px; "
    "orphans: 2; text-align: left; text-indent: 0px; text-transform: none; white-space: normal; widows: 2; "
    "word-spacing: 0px;} .PvStyleTweetContent{margin: 0px; padding: 0px 0px 6px; font-size: 15px; line-height: "
    "22px;} .PvStyleTweetContent img{margin-top: 10px; width: expression(this.width > 440 ? 440: true); "
    "}.PvStyleRetweetContent{font-size: 14px; background-color: RGB(240, 240, 240); background-image: "
    "url('[PvBackRetweetArrow]'); margin-top: 0px; margin-left: 0px; margin-bottom: 0px; padding: 37px 17px 14px "
    "17px;} .PvStyleRetweetContent img{margin-top: 10px;}.PvStyleTweetExtraContent{color: RGB(140, 140, 140); "
    "margin: 0px; padding: 0px 0px 6px; font-size: 13px; line-height: 22px;}.PvStyleTweetExtraContentLight{color: "
    "RGB(112, 112, 112);}");

// Filled by QString::arg, unlike the templates below: %1 is the style sheet, %2 the id of the root
// section.
const QString kEmptyPage = QStringLiteral(
    "<html><head><style type=\"text/css\">%1</style></head><body><div id=\"%2\" style=\"text-align=center\"></div>"
    "</body></html>");

// Two kinds of placeholders, both filled by FillTemplate: bracketed names are looked up in its
// values, %N:s is taken by position from its args. Here %0:s is the event attribute and %1:s the
// avatar's img tag or nothing.
const QString kRetweetTemplate = QStringLiteral(
    "<div id=\"[PvTweetId].RetweetContent\" class=\"PvStyleQuotedTweetContentBorder "
    "PvStyleQuotedTweetContentBorderRelativeWidth PvStyleRetweetContent\" %0:s>%1:s<span "
    "class=\"PvStyleTweetUsername\"><a data-user-id=\"[PvMBlogStatusId]\" href=\"[PvUserPermalink]\" "
    "title=\"[PvUsernameHint]\">[PvDisplayName]</a></span>: [PvTweetContent]<div id=\"[PvTweetId].Extra\" "
    "class=\"PvStyleTweetExtraContent PvStyleTweetExtraContentLight\" %0:s><br>[PvTweetExtraContent]</div></div></div>");

// Takes the same positions as the retweet template, and %2:s for the finished retweet block, which
// is empty when the post carries none.
const QString kPostTemplate = QStringLiteral(
    "<div id=\"[PvTweetId]\" class=\"PvStyleQuotedTweetContentBorder PvStyleQuotedTweetContentBorderControlledWidth\" "
    "%0:s><div id=\"[PvTweetId].UserInfo\" class=\"PvStyleTweetAvatarSection\" %0:s>%1:s<span "
    "class=\"PvStyleTweetUsername\"><a data-user-id=\"[PvMBlogStatusId]\" href=\"[PvUserPermalink]\" "
    "title=\"[PvUsernameHint]\">[PvDisplayName]</a></span>: <span class=\"PvStyleTweetContent\">[PvTweetContent]"
    "</span></div><div id=\"[PvTweetId].ContentSection\" class=\"PvStyleTweetContentSection\" %0:s>%2:s<div "
    "id=\"[PvTweetId].Extra\" class=\"PvStyleTweetExtraContent\" %0:s><br>[PvTweetExtraContent]</div></div></div>");

const QString kAvatarTemplate = QStringLiteral(
    "<img class=\"PvStyleTweetAvatar\" alt=\"[PvAvatarHint]\" src=\"[PvAvatarFileLink]\" align=\"left\">");

// Without an address the link keeps its name but goes nowhere.
const QString kPermalinkAttr = QStringLiteral(" href=\"[PvUserPermalink]\"");

// toHtmlEscaped replaces <, >, & and the double quote but leaves the single quote alone, so
// attributes that take its result have to be written in double quotes, as in the templates here.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// An http or https address as it goes into an attribute; empty for anything else.
QString webAttr(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (!pv::isWebAddress(trimmed))
        return QString();
    // Percent-encoding comes first and HTML escaping second, so an & between query parameters ends
    // up as &amp;. The result is ready for an attribute and must not be escaped again.
    return esc(QUrl(trimmed).toString(QUrl::FullyEncoded));
}

// The template with its address placeholder left out when there is no address.
QString withPermalink(const QString& templ, const QString& permalink)
{
    if (!permalink.isEmpty())
        return templ;
    QString out = templ;
    // Removes the text exactly as kPermalinkAttr spells it, leading space included; a template
    // that writes the attribute differently would keep its placeholder.
    return out.remove(kPermalinkAttr);
}

// ---- the status markup filter

// Elements whose content is never shown.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> names{QStringLiteral("script"),   QStringLiteral("style"),   QStringLiteral("iframe"),
                                     QStringLiteral("object"),   QStringLiteral("embed"),   QStringLiteral("noscript"),
                                     QStringLiteral("template"), QStringLiteral("textarea"), QStringLiteral("title"),
                                     QStringLiteral("head"),     QStringLiteral("svg"),     QStringLiteral("math"),
                                     QStringLiteral("frameset"), QStringLiteral("applet"),  QStringLiteral("select")};
    return names;
}

// Simple markup kept without attributes (a and img keep their own few).
const QSet<QString>& keptElements()
{
    static const QSet<QString> names{QStringLiteral("b"),  QStringLiteral("strong"), QStringLiteral("i"),
                                     QStringLiteral("em"), QStringLiteral("u"),      QStringLiteral("s"),
                                     QStringLiteral("p"),  QStringLiteral("div"),    QStringLiteral("span"),
                                     QStringLiteral("blockquote"), QStringLiteral("ul"), QStringLiteral("ol"),
                                     QStringLiteral("li"), QStringLiteral("a"),      QStringLiteral("br"),
                                     QStringLiteral("img"), QStringLiteral("small"), QStringLiteral("sub"),
                                     QStringLiteral("sup"), QStringLiteral("code"),  QStringLiteral("pre")};
    return names;
}

// These have no end tag, so SanitizeStatusHtml does not put them on its list of open elements.
bool isVoid(const QString& name)
{
    return name == u"br" || name == u"img";
}

// Reads the attribute part of a tag into a map from lower-case name to decoded value. Decoding
// here lets keptTag check the real address and escape it once when writing.
QHash<QString, QString> readAttributes(const QString& text)
{
    // Group 1 is the name; the value is in group 2 when double-quoted, 3 when single-quoted and 4
    // when unquoted. An attribute without a value matches with none of the three and is stored
    // with an empty value.
    static const QRegularExpression re(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    QHash<QString, QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        QString value;
        for (int g = 2; g <= 4; ++g)
            if (m.capturedStart(g) >= 0)
                value = m.captured(g);
        // The first of repeated attributes wins, as in HTML parsing: from href="a" HREF="b" the
        // map keeps a.
        if (!out.contains(name))
            out.insert(name, TPvLibUtils::DecodeHTMLEntities(value, true));
    }
    return out;
}

// Writes a start tag anew from its name and checked attributes instead of copying the source text,
// so an attribute that is not named here is lost. An empty result means the element is to be left
// out.
QString keptTag(const QString& name, const QHash<QString, QString>& attrs)
{
    if (name == u"a") {
        QString tag = QStringLiteral("<a");
        if (const QString href = webAttr(attrs.value(QStringLiteral("href"))); !href.isEmpty())
            tag += QStringLiteral(" href=\"%1\"").arg(href);
        if (attrs.contains(QStringLiteral("title")))
            tag += QStringLiteral(" title=\"%1\"").arg(esc(attrs.value(QStringLiteral("title"))));
        return tag + u'>';
    }
    if (name == u"img") {
        const QString src = webAttr(attrs.value(QStringLiteral("src")));
        // An image without an http or https source is dropped whole, while a link without one
        // keeps its tag so that its text and end tag still fit.
        if (src.isEmpty())
            return QString();
        QString tag = QStringLiteral("<img src=\"%1\"").arg(src);
        for (const char* key : {"alt", "title", "width", "height"}) {
            const QString k = QString::fromLatin1(key);
            // The two-argument form of arg fills both markers in one pass, so a %1 or %2 inside
            // the value stays as text.
            if (attrs.contains(k))
                tag += QStringLiteral(" %1=\"%2\"").arg(k, esc(attrs.value(k)));
        }
        return tag + u'>';
    }
    return u'<' + name + u'>';
}

// Outside text between tags: its entities read, then written escaped again.
QString textRun(QStringView text)
{
    return esc(TPvLibUtils::DecodeHTMLEntities(text.toString(), true));
}

// QSaveFile writes to a temporary file and replaces the target in commit, so a failed write leaves
// an earlier file at that path as it was.
bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// ---- static helpers

QString TframWebBrowser::SanitizeStatusHtml(const QString& html)
{
    // The alternatives are a comment, which runs to the end of the text when it is not closed, a
    // start or end tag, and a declaration or processing instruction. Quoted values are matched as
    // units, so a > inside quotes does not end the tag. A < that begins none of these stays in the
    // text run and comes out escaped.
    static const QRegularExpression token(
        QStringLiteral("<!--.*?(?:-->|$)|<(/?)([A-Za-z][A-Za-z0-9]*)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>|<[!?][^>]*>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    // Names of the elements written but not yet closed, innermost last.
    QStringList open;
    qsizetype pos = 0;
    while (pos < html.size()) {
        const QRegularExpressionMatch m = token.match(html, pos);
        if (!m.hasMatch()) {
            out += textRun(QStringView(html).mid(pos));
            break;
        }
        out += textRun(QStringView(html).mid(pos, m.capturedStart() - pos));
        pos = m.capturedEnd();
        if (m.capturedStart(2) < 0)
            continue; // a comment, a declaration or a processing instruction
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (!closing && droppedWithContent().contains(name)) {
            // Up to the matching end tag; without one the rest goes.
            static QHash<QString, QRegularExpression> ends;
            // The end-tag patterns are compiled once per name and kept; the names come from the
            // fixed set, so the table stays small.
            auto end = ends.find(name);
            if (end == ends.end())
                end = ends.insert(name, QRegularExpression(QStringLiteral("</%1\\s*>").arg(name),
                                                           QRegularExpression::CaseInsensitiveOption));
            const QRegularExpressionMatch e = end->match(html, pos);
            // The search takes the first end tag of that name and does not count nesting. For
            // <script>a</script>b the position moves to b and nothing is written for the element.
            pos = e.hasMatch() ? e.capturedEnd() : html.size();
            continue;
        }
        // Only the tag itself goes; the text inside an unlisted element is still written, so
        // <font>x</font> gives x.
        if (!keptElements().contains(name))
            continue;
        if (closing) {
            // An end tag closes its element and everything opened inside it. For <b>x<i>y</b>z the
            // list is b, i when </b> arrives; i and then b are taken off, giving
            // <b>x<i>y</i></b>z. An end tag with no open partner is skipped, so it cannot close a
            // div of the surrounding template.
            const qsizetype at = open.lastIndexOf(name);
            if (at < 0)
                continue;
            while (open.size() > at)
                out += QStringLiteral("</%1>").arg(open.takeLast());
            continue;
        }
        const QString tag = keptTag(name, readAttributes(m.captured(3)));
        if (tag.isEmpty())
            continue;
        out += tag;
        if (!isVoid(name))
            open.append(name);
    }
    // Elements still open at the end are closed innermost first; otherwise they would run on into
    // the template markup that follows the content.
    while (!open.isEmpty())
        out += QStringLiteral("</%1>").arg(open.takeLast());
    return out;
}

// The markup is used when it has more than white space, else the plain text is escaped. Both ways
// the result is finished HTML and goes into a template as it is.
QString TframWebBrowser::StatusContentHtml(const QString& plain, const QString& html)
{
    if (!html.trimmed().isEmpty())
        return SanitizeStatusHtml(html);
    return esc(plain);
}

// Fills the placeholders in a single pass from left to right. Inserted values are not searched
// again, so a status that contains [PvDisplayName] as text shows just that. Keys in values include
// the brackets. A name without a value stays in the output unchanged, while a position past the
// end of args gives nothing: with two args, %2:s disappears.
QString TframWebBrowser::FillTemplate(const QString& text, const QHash<QString, QString>& values, const QStringList& args)
{
    static const QRegularExpression re(QStringLiteral("\\[Pv[A-Za-z]+\\]|%(\\d+):s"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // Group 1 takes part only in the %N:s form, so its start tells the two kinds of
        // placeholders apart.
        if (m.capturedStart(1) >= 0) {
            const int index = m.captured(1).toInt();
            out += index < args.size() ? args.at(index) : QString();
        } else {
            const auto found = values.constFind(m.captured(0));
            out += found != values.constEnd() ? *found : m.captured(0);
        }
    }
    out += QStringView(text).mid(last);
    return out;
}

// Returns the sender's web picture address if there is one; otherwise the stored picture bytes are
// written into the folder and the file's URL is returned, or an empty string when neither works.
// The result is encoded as a URL but not escaped for HTML, which the callers do.
QString TframWebBrowser::AvatarAddress(const TPvQjMicroBlogPostTargetRec& sender, const QString& folder)
{
    if (const QString web = sender.PictureURL.trimmed(); pv::isWebAddress(web))
        return QUrl(web).toString(QUrl::FullyEncoded);
    // Without picture bytes or a folder there is nothing to write, and the templates are then
    // filled without an avatar.
    if (sender.Picture.isEmpty() || folder.isEmpty())
        return QString();
    // A sender not stored (Id 0) is named after its service and user id so that two never share a file.
    const QString name = sender.Id > 0
                             ? QString::number(sender.Id)
                             : QStringLiteral("u")
                                   + QString::fromLatin1(QCryptographicHash::hash(
                                                             QStringLiteral("%1/%2").arg(sender.HostId).arg(sender.UserId).toUtf8(),
                                                             QCryptographicHash::Sha1)
                                                             .toHex());
    // A stored sender with Id 12 gets 12.png, rewritten on each call so that a changed picture is
    // picked up. The u in front of the hash keeps the other names apart from the numeric ones.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    QDir().mkpath(folder);
    // A failed write is accepted when the file exists from an earlier call; that picture is then
    // used.
    if (!writeFileBytes(path, sender.Picture) && !QFileInfo::exists(path))
        return QString(); // the status still shows, without its picture
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Builds the line under a status as finished HTML from up to two parts. A time of 0 or less leaves
// out the date, and a blank source name leaves out the source.
QString TframWebBrowser::ExtraLine(double postTime, const TPvLkMicroBlogSourceRec& source)
{
    QStringList parts;
    if (postTime > 0)
        parts << QStringLiteral("Published on %1").arg(esc(pv::DateTimeToStr(postTime)));
    if (!source.Name.trimmed().isEmpty()) {
        const QString address = webAttr(source.URL);
        // A source without a usable web address is shown as plain text. With one, both markers are
        // filled in one arg call, so percent codes in the address, such as %20, are not taken for
        // markers.
        parts << (address.isEmpty() ? QStringLiteral("via %1").arg(esc(source.Name))
                                    : QStringLiteral("via <a href=\"%1\">%2</a>").arg(address, esc(source.Name)));
    }
    return parts.join(u' ');
}

// ---- the frame

TframWebBrowser::TframWebBrowser(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framWebBrowser"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    auto* progressColumn = new QVBoxLayout(pnlProgress);
    lblProgress = new QLabel(QStringLiteral("Initializing..."), pnlProgress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAlignment(Qt::AlignCenter);
    progressColumn->addWidget(lblProgress);
    column->addWidget(pnlProgress);
    pnlContainer = new QWidget(this);
    pnlContainer->setObjectName(QStringLiteral("pnlContainer"));
    auto* containerColumn = new QVBoxLayout(pnlContainer);
    containerColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pnlContainer, 1);
    // The progress panel stays hidden until InitializeBrowser starts a load.
    pnlProgress->hide();

    // The viewer is found by library and function name at run time. Without it no other method
    // could work, so the constructor throws instead of leaving a half-built frame.
    m_viewer = pv::bindExport<IPvJMicroBlogViewer>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetMicroBlogViewer"));
    if (!m_viewer)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetMicroBlogViewer")));
    // The handler looks at OnElementEvent when the event arrives, so the owner may set or replace
    // it at any time after construction.
    m_viewer->SetOnElementEvent([this](const QString& id, const QString& name) {
        if (OnElementEvent)
            OnElementEvent(id, name);
    });
    m_viewer->SetOnSelectionChanged([this](std::int32_t a, std::int32_t b) {
        // A first value of 0 is taken as no selection; CopySelection relies on this flag.
        m_hasSelection = a != 0;
        if (OnSelectionChanged)
            OnSelectionChanged(a, b);
    });
}

TframWebBrowser::~TframWebBrowser()
{
    // Both handlers hold a pointer to this frame, so they are taken out before the viewer is
    // released and cannot run during its teardown.
    if (m_viewer) {
        m_viewer->SetOnElementEvent({});
        m_viewer->SetOnSelectionChanged({});
    }
    // The viewer frees its window.
    m_viewer.reset();
}

// The path is worked out once, from the shared system utilities when they exist, else from a
// temporary object. The folder itself is made again on each call, as it may have been deleted
// while the program runs.
void TframWebBrowser::prepareFolder()
{
    if (m_folder.isEmpty()) {
        QString cache;
        if (PvAmbrel && PvAmbrel->SystemUtils())
            PvAmbrel->SystemUtils()->GetCacheFolder(cache);
        else
            TPvJSystemUtils().GetCacheFolder(cache);
        m_folder = QDir(cache).filePath(QStringLiteral("Tweet Browser"));
    }
    QDir().mkpath(m_folder);
}

void TframWebBrowser::prepareImages()
{
    // An image counts as missing when it was not saved yet or when its file has since gone; just
    // the missing ones are written again.
    const bool quoteMissing = m_quoteImage.isEmpty() || !QFileInfo::exists(m_quoteImage);
    const bool arrowMissing = m_retweetImage.isEmpty() || !QFileInfo::exists(m_retweetImage);
    if (!quoteMissing && !arrowMissing)
        return;
    // Declared outside the if so that a manager made here lives until both images are saved.
    std::unique_ptr<TdmResourceManager> own;
    TdmResourceManager* resources = PvAmbrel ? PvAmbrel->ResourceManager() : nullptr;
    if (!resources) {
        own = std::make_unique<TdmResourceManager>();
        resources = own.get();
    }
    if (quoteMissing)
        resources->SaveImageToFolder(0, m_folder, m_quoteImage);
    if (arrowMissing)
        resources->SaveImageToFolder(1, m_folder, m_retweetImage);
}

// Creates the view and starts loading the page; once a view exists, further calls do nothing. The
// load ends later, in pageLoaded, so the page is not ready when this returns.
void TframWebBrowser::InitializeBrowser()
{
    if (m_view)
        return;
    pnlProgress->show();
    m_view = m_viewer->CreateIn(pnlContainer);
    if (m_view) {
        pnlContainer->layout()->addWidget(m_view);
        m_view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            if (OnContextMenu && m_view)
                OnContextMenu(m_view->mapToGlobal(at));
        });
        // The view is the library's: its load signal is reached by name.
        connect(m_view, SIGNAL(loadFinished(bool)), this, SLOT(onLoadFinished(bool)));
        if (OnViewCreated)
            OnViewCreated(m_view);
    }
    prepareFolder();
    prepareImages();
    // Bare file names are enough here: the page file and the images are placed in the same folder,
    // and the page resolves relative addresses against its own.
    m_styleSheet = FillTemplate(kStyleSheet,
                                {{QStringLiteral("[PvBackQuoteImage]"), QFileInfo(m_quoteImage).fileName()},
                                 {QStringLiteral("[PvBackRetweetArrow]"), QFileInfo(m_retweetImage).fileName()}},
                                {});
    QString path;
    if (PvAmbrel && PvAmbrel->SystemUtils())
        PvAmbrel->SystemUtils()->GetUniqueFileNameInFolder(m_folder, path);
    else
        TPvJSystemUtils().GetUniqueFileNameInFolder(m_folder, path);
    m_pageFile = path + QStringLiteral(".html");
    // Style sheet and root id are filled in one arg call, so the percent signs in the sheet are
    // not read as markers.
    if (!writeFileBytes(m_pageFile, kEmptyPage.arg(m_styleSheet, kRootSection).toUtf8()))
        throw pv::Exception(QStringLiteral("Cannot write %1.").arg(m_pageFile));
    // Cleared before the load starts, so posts that arrive from now on are held until it has
    // finished.
    m_pageReady = false;
    m_viewer->LoadFromFile(m_pageFile);
}

// The string-based connect in InitializeBrowser finds this slot by its name and parameter type, so
// a rename would break the connection without a compile error.
void TframWebBrowser::onLoadFinished(bool ok)
{
    pageLoaded(ok);
}

void TframWebBrowser::pageLoaded(bool ok)
{
    pnlProgress->hide();
    // The progress panel goes away even after a failed load, but held posts stay held. Once the
    // page is ready, later load signals end here and do not draw the posts again.
    if (!ok || m_pageReady)
        return;
    // Set before ShowPosts is called, which would otherwise put the posts straight back on hold.
    m_pageReady = true;
    if (m_pending) {
        m_pending = false;
        // The held list is moved out first, so the member is empty before drawing begins.
        const TPvLkMicroBlogPostArray posts = std::exchange(m_pendingPosts, {});
        ShowPosts(posts);
    }
}

void TframWebBrowser::ClearContent()
{
    // render drops this flag after inserting a block; while it is set there is no status to clear.
    if (m_notInitialised)
        return;
    m_viewer->ClearSection(kRootSection);
}

void TframWebBrowser::ShowPost(const TPvLkMicroBlogPostRec& post)
{
    ShowPosts({post});
}

// Replaces what the page shows with the given posts, in their order. Before the page is ready just
// the latest list is held: after calls with A and then B, only B is drawn. The separate flag
// m_pending lets an empty list count as a request too. On a ready page an empty list clears it.
void TframWebBrowser::ShowPosts(const TPvLkMicroBlogPostArray& posts)
{
    if (!m_pageReady) {
        m_pending = true;
        m_pendingPosts = posts;
        return;
    }
    ClearContent();
    for (const TPvLkMicroBlogPostRec& post : posts)
        render(post);
}

// Gives the sender's homepage as a finished attribute value, so callers insert it without esc. It
// is empty without the task manager or when the address is not http or https, and withPermalink
// then leaves the href out.
QString TframWebBrowser::userPermalink(std::int32_t hostId, const TPvQjMicroBlogPostTargetRec& sender) const
{
    if (!dmQeTaskManager)
        return QString();
    TPvJMicroblogUserNameInfoRec user;
    user.UserId = sender.UserId;
    user.UserName = sender.Username;
    user.NickName = sender.DisplayName;
    return webAttr(dmQeTaskManager->GetMicroBlogUserHomepage(hostId, user));
}

QString TframWebBrowser::retweetBlock(const TPvLkMicroBlogPostRec& post, const QString& eventAttr)
{
    const TPvLkMicroBlogRetweetPostRec& rt = post.Retweet;
    // A blank id means that the post carries no retweet; the empty result fills %2:s of the post
    // template with nothing.
    if (rt.PostId.trimmed().isEmpty())
        return QString();
    // The host comes from the carrying post, while the user comes from the retweet.
    const QString permalink = userPermalink(post.HostId, rt.Sender);
    const QString avatar = AvatarAddress(rt.Sender, m_folder);
    const QString avatarHtml = avatar.isEmpty()
                                   ? QString()
                                   : FillTemplate(kAvatarTemplate,
                                                  {{QStringLiteral("[PvAvatarHint]"), esc(rt.Sender.DisplayName)},
                                                   {QStringLiteral("[PvAvatarFileLink]"), esc(avatar)}},
                                                  {});
    // The retweeted status has no local key: its block takes the id of the status that carries it.
    return FillTemplate(withPermalink(kRetweetTemplate, permalink),
                        {{QStringLiteral("[PvTweetId]"), QString::number(post.PostId)},
                         {QStringLiteral("[PvMBlogStatusId]"), esc(rt.PostId)},
                         {QStringLiteral("[PvUserPermalink]"), permalink},
                         {QStringLiteral("[PvUsernameHint]"), esc(rt.Sender.Username)},
                         {QStringLiteral("[PvDisplayName]"), esc(rt.Sender.DisplayName)},
                         {QStringLiteral("[PvTweetContent]"), StatusContentHtml(rt.Content, rt.HTMLContent)},
                         {QStringLiteral("[PvTweetExtraContent]"), ExtraLine(rt.DateTime, rt.Source)}},
                        {eventAttr, avatarHtml});
}

void TframWebBrowser::render(const TPvLkMicroBlogPostRec& post)
{
    // The returned text goes into the tags through %0:s, so the event has to be registered before
    // any block is built. The retweet block gets the same text, so its clicks are reported under
    // the id of the carrying post.
    const QString eventAttr = m_viewer->RegisterElementEvent(QString::number(post.PostId), QStringLiteral("click"));
    prepareFolder();
    // Filled completely before it goes into the post's template as an argument; FillTemplate does
    // not search it again, so the two blocks cannot mix up their equally named placeholders.
    const QString retweet = retweetBlock(post, eventAttr);
    const QString permalink = userPermalink(post.HostId, post.Sender);
    const QString avatar = AvatarAddress(post.Sender, m_folder);
    const QString avatarHtml = avatar.isEmpty()
                                   ? QString()
                                   : FillTemplate(kAvatarTemplate,
                                                  {{QStringLiteral("[PvAvatarHint]"), esc(post.Sender.DisplayName)},
                                                   {QStringLiteral("[PvAvatarFileLink]"), esc(avatar)}},
                                                  {});
    // Server id and names are plain text and pass through esc here. Permalink, content, extra
    // line, avatar and retweet are already HTML, and escaping them again would show their markup
    // as text.
    const QString block =
        FillTemplate(withPermalink(kPostTemplate, permalink),
                     {{QStringLiteral("[PvTweetId]"), QString::number(post.PostId)},
                      {QStringLiteral("[PvMBlogStatusId]"), esc(post.ServerPostId)},
                      {QStringLiteral("[PvUserPermalink]"), permalink},
                      {QStringLiteral("[PvUsernameHint]"), esc(post.Sender.Username)},
                      {QStringLiteral("[PvDisplayName]"), esc(post.Sender.DisplayName)},
                      {QStringLiteral("[PvTweetContent]"), StatusContentHtml(QString(), post.PostHTMLContent)},
                      {QStringLiteral("[PvTweetExtraContent]"), ExtraLine(post.PostDateTime, post.Source)}},
                     {eventAttr, avatarHtml, retweet});
    m_viewer->InsertHTML(kRootSection, block, 1);
    // From now on ClearContent has something to remove and calls the viewer.
    m_notInitialised = false;
}

void TframWebBrowser::CopySelection()
{
    // Without a selection nothing is sent to the viewer.
    if (m_hasSelection)
        m_viewer->CopySelection();
}

void TframWebBrowser::SelectAll()
{
    m_viewer->SelectAll();
}

bool TframWebBrowser::IsFocused() const
{
    return m_viewer && m_viewer->IsFocused();
}
