/*
 * Checks how text from a service becomes the HTML shown to the user: links, pictures and
 * emoticons, and also the stripping of links and the search for reply names. The first tests call
 * the single helpers, the later ones RenderStatusHtml, which puts a whole status together. No
 * reply is parsed here; text goes in as a string or as the Text of a status record. The service
 * code given to the client selects the rules. Expected picture addresses come from the default
 * settings, except in the test that writes its own store file before it creates the client.
 */
#include "ApiTestSupport.h"

using pvtest::TCommonApiClient;

namespace {

class MicroBlogRender : public pvtest::ApiStoreFixture {
protected:
    // Builds the expected tag from the default base address, not from the store, so it fits only
    // tests that leave the setting alone. The two-argument arg fills both places in one pass, so a
    // percent sign in the base cannot be taken for a place marker.
    static QString image(const QString& base, const char* file)
    {
        return QStringLiteral("<img style=\"border: none; vertical-align: text-bottom;\" src=\"%1%2\" />")
            .arg(TPvMicroBlogApiSettings::DefaultValue(base), QString::fromLatin1(file));
    }
};

TEST_F(MicroBlogRender, LinksAndPictures)
{
    TCommonApiClient jiwai(2);
    EXPECT_EQ(jiwai.LinkifyUrls(QStringLiteral("see http://a.b/c?d=1 now")),
              QStringLiteral("see <a href=\"http://a.b/c?d=1\">http://a.b/c?d=1</a> now"));
    // Only http addresses are turned into links here; https text stays as it is.
    EXPECT_EQ(jiwai.LinkifyUrls(QStringLiteral("see https://a.b/c")), QStringLiteral("see https://a.b/c"));
    // The arguments are text, large picture and medium picture. Without a medium one the large one
    // is shown directly, and empty text gets no line break in front.
    EXPECT_EQ(TPvJMicroBlogCommonApi::AppendPictureMarkup(QString(), QStringLiteral("http://l"), QString()),
              QStringLiteral("<img src=\"http://l\" />"));
    EXPECT_EQ(TPvJMicroBlogCommonApi::AppendPictureMarkup(QStringLiteral("t"), QStringLiteral("http://l"), QStringLiteral("http://m")),
              QStringLiteral("t<br /><a href=\"http://l\"><img src=\"http://m\" /></a>"));
    // Without the large picture nothing is added, even if a medium one is given.
    EXPECT_EQ(TPvJMicroBlogCommonApi::AppendPictureMarkup(QStringLiteral("t"), QString(), QStringLiteral("http://m")),
              QStringLiteral("t"));
    TCommonApiClient tencent(10);
    // Tencent text already contains links, so they are not linked again. Only the target attribute
    // is removed, and the blank before it remains.
    EXPECT_EQ(tencent.LinkifyUrls(QStringLiteral("<a href=\"http://u\" target=\"_blank\">u</a>")),
              QStringLiteral("<a href=\"http://u\" >u</a>"));
}

TEST_F(MicroBlogRender, Emoticons)
{
    TCommonApiClient sina(8);
    // An unknown code stays in the text, brackets included.
    EXPECT_EQ(sina.RenderSinaEmoticons(QStringLiteral("[转发][nope]")),
              image(QStringLiteral("SinaEmoticonBase"), "zhuanfa.gif") + QStringLiteral("[nope]"));
    EXPECT_EQ(sina.RenderSinaEmoticons(QStringLiteral("[哈哈]")), image(QStringLiteral("SinaEmoticonBase"), "haha.gif"));
    EXPECT_EQ(sina.RenderSinaEmoticons(QStringLiteral("plain")), QStringLiteral("plain"));

    TCommonApiClient tencent(10);
    const QString smile = image(QStringLiteral("TencentEmoticonBase"), "14.gif");
    // The code replaced is /l晕; the character after it stays as text. Tencent codes have no
    // closing mark, so the match has to end by itself.
    EXPECT_EQ(tencent.RenderTencentEmoticons(QStringLiteral("/l晕倒")),
              image(QStringLiteral("TencentEmoticonBase"), "973.gif") + QStringLiteral("倒"));
    EXPECT_EQ(tencent.RenderTencentEmoticons(QStringLiteral("a/微笑b")), QStringLiteral("a") + smile + QStringLiteral("b"));
    EXPECT_EQ(tencent.RenderTencentEmoticons(QStringLiteral("x/y z")), QStringLiteral("x/y z"));
    // Line breaks are removed, while a slash that starts no known code is kept.
    EXPECT_EQ(tencent.RenderTencentEmoticons(QStringLiteral("a\r\n/y")), QStringLiteral("a/y"));
    EXPECT_EQ(tencent.RenderTencentEmoticons(QStringLiteral("http://a.b/c/d")), QStringLiteral("http://a.b/c/d"));

    TCommonApiClient digu(5);
    // Digu codes are accepted with a curly opening and a square closing bracket. In the form [:28]
    // the number itself names the picture file.
    EXPECT_EQ(digu.RenderDiguEmoticons(QStringLiteral("{微笑]")), image(QStringLiteral("DiguEmoticonBase"), "1.gif"));
    EXPECT_EQ(digu.RenderDiguEmoticons(QStringLiteral("[:28]")), image(QStringLiteral("DiguEmoticonBase"), "28.gif"));

    TCommonApiClient sohu(12);
    // Sohu emoticons are no files of their own: a span shows one part of a shared picture, chosen
    // by its background offset.
    const QString umbrella = sohu.RenderSohuEmoticons(QStringLiteral("[伞]"));
    EXPECT_TRUE(umbrella.startsWith(QStringLiteral("<span style=\"overflow: hidden;"))) << umbrella.toStdString();
    EXPECT_TRUE(umbrella.endsWith(QStringLiteral("no-repeat; background-position:-140px -60px;\"></span>")))
        << umbrella.toStdString();
}

TEST_F(MicroBlogRender, SettingsOfTheStoreReplaceTheDefaults)
{
    // The file has to exist before the client looks up the setting. The picture name is appended
    // directly to the value, so the base must end with a slash.
    ASSERT_TRUE(pvtest::writeFile(m_folder.file(QStringLiteral("Registry.ini")),
                                  "[HKEY_CURRENT_USER\\Software\\Larkspan\\MicroBlog\\Hosts]\n"
                                  "SinaEmoticonBase=http://127.0.0.1:1/face/\n"));
    TCommonApiClient sina(8);
    EXPECT_EQ(sina.RenderSinaEmoticons(QStringLiteral("[转发]")),
              QStringLiteral("<img style=\"border: none; vertical-align: text-bottom;\" src=\"http://127.0.0.1:1/face/zhuanfa.gif\" />"));
}

TEST_F(MicroBlogRender, CleanersAndReplyNames)
{
    TCommonApiClient twitter(1);
    // The opening tag becomes a blank, the label stays and the closing tag goes, hence two blanks
    // before t. Entities are decoded too.
    EXPECT_EQ(twitter.StripLinks(QStringLiteral("x <a href=\"u\">t</a> y &amp;")), QStringLiteral("x  t y &"));
    // A closing tag that comes before the opening one makes no pair, so the text is returned
    // unchanged.
    EXPECT_EQ(twitter.StripLinks(QStringLiteral("x </a> <a href=\"u\">open")), QStringLiteral("x </a> <a href=\"u\">open"));
    TCommonApiClient digu(5);
    // The label is kept and the target dropped: the result has /d, not /c.
    EXPECT_EQ(digu.StripLinks(QStringLiteral("go [url=http://a.b/c]http://a.b/d[/url]!")), QStringLiteral("go http://a.b/d!"));

    EXPECT_EQ(twitter.ExtractReplyName(QStringLiteral("@bob: hi")), QStringLiteral("bob"));
    EXPECT_EQ(twitter.ExtractReplyName(QStringLiteral("hi")), QString());
    twitter.setOwnName(QStringLiteral("me"));
    // Once the own name is set, a mention of it is also found in the middle of a text.
    EXPECT_EQ(twitter.ExtractReplyName(QStringLiteral("hi @me there")), QStringLiteral("me"));
    TCommonApiClient sohu(12);
    // Sohu replies name the person inside a phrase, so the name is taken from between the @ and
    // the blank.
    EXPECT_EQ(sohu.ExtractReplyName(QStringLiteral("对 @小明 说：你好")), QStringLiteral("小明"));

    // A host without a known preview gives an empty string, not a link or a broken picture.
    EXPECT_EQ(twitter.GetPicturePreview(QStringLiteral("http://elsewhere.example/abc"), QString()), QString());
    EXPECT_EQ(twitter.GetPicturePreview(QStringLiteral("http://twitpic.com/abc"), QString()),
              QStringLiteral("<BR /><img src=\"https://twitpic.com/abc:iphone\" />"));
}

// Text from a service is shown in a viewer: nothing in it may become script or an active element.
TEST_F(MicroBlogRender, RemoteTextNeverBecomesActiveMarkup)
{
    struct Case {
        int code;
        const char* text;
        const char* mustNotContain;
    };
    // Codes 2, 8 and 12 take the text as plain, so its markup has to be escaped, and a quote must
    // not end the href of a link made from an address. Code 10 receives markup and keeps part of
    // it, so tags and attributes have to be filtered.
    const Case cases[] = {
        {2, "<script>alert(1)</script>", "<script"},
        {8, "<img src=x onerror=alert(1)>", "<img src=x"},
        {12, "http://a.b/\"onmouseover=\"x", "\"onmouseover"},
        {10, "<a href=\"javascript:alert(1)\">x</a>", "javascript:"},
        {10, "<img src=\"http://p\" onerror=\"alert(1)\">", "onerror"},
        {10, "<script>x</script><a href=\"http://ok\">y</a>", "<script"},
        {10, "<iframe src=\"http://evil\"></iframe>", "<iframe"},
    };
    for (const auto& c : cases) {
        TCommonApiClient api(c.code);
        TPvMBMicroBlogRetweetStatusRec status;
        status.Text = QString::fromUtf8(c.text);
        const QString html = api.RenderStatusHtml(status);
        EXPECT_FALSE(html.contains(QString::fromLatin1(c.mustNotContain), Qt::CaseInsensitive)) << html.toStdString();
    }
    TCommonApiClient tencent(10);
    TPvMBMicroBlogRetweetStatusRec status;
    status.Text = QStringLiteral("<a href=\"http://ok\" target=\"_blank\">y</a><br/>z");
    // The link is written anew with its href alone, so no blank is left before the bracket, and
    // <br/> comes out as <br />.
    EXPECT_EQ(tencent.RenderStatusHtml(status), QStringLiteral("<a href=\"http://ok\">y</a><br />z"));
    status.Text = QStringLiteral("v");
    // The video address arrives with &amp; already escaped. It must come out escaped once, not as
    // &amp;amp;, in both the href and the label.
    EXPECT_EQ(tencent.RenderStatusHtml(status, QStringLiteral("http://v.example/p?a=1&amp;b=2")),
              QStringLiteral("v<br /><a href=\"http://v.example/p?a=1&amp;b=2\">http://v.example/p?a=1&amp;b=2</a>"));
    EXPECT_FALSE(tencent.RenderStatusHtml(status, QStringLiteral("javascript:alert(1)")).contains(QStringLiteral("javascript")));
}

TEST_F(MicroBlogRender, SinaWriterNameLinksOnlyInText)
{
    TCommonApiClient sina(8);
    TPvMBMicroBlogRetweetStatusRec status;
    // The writer's name occurs twice, once as a word and once inside the address. Replacing the
    // second one would put a link tag into an href and break the markup.
    status.Text = QStringLiteral("bob says http://bob.example/x");
    status.User.UserName = QStringLiteral("bob");
    status.User.Id = QStringLiteral("9");
    const QString html = sina.RenderStatusHtml(status);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<a href=\"http://weibo.com/9\">bob</a> says "))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://bob.example/x\">"))) << html.toStdString();
}

} // namespace
