/*
 * Checks how a pasted text, either a page address or an embed snippet, is turned into a site code,
 * a player address, a size and finished markup. The tests go through embed(), which starts from a
 * fresh record and makes one static call, so no result passes from one input to the next.
 * InputKind separates the outcomes: 1 for a recognised address, 2 for a snippet and 0 for text
 * that gives no video.
 */
#include "system_service/PvVideoEmbed.h"

#include <gtest/gtest.h>

namespace {

// The helper takes width before height, while GetVideoEmbedInfo takes height before the record and
// width after it, so the two cross over here. Leaving both at 0 gives the site's default size,
// such as 420 by 315 for YouTube.
TPvJValidateVideoResultRec embed(const QString& text, int width = 0, int height = 0)
{
    TPvJValidateVideoResultRec r;
    TPvVideoEmbed::GetVideoEmbedInfo(text, height, r, width);
    return r;
}

TEST(VideoEmbed, RecognisedAddresses)
{
    // Host variants and extra parameters fall away: the youtu.be, nocookie and &t=5 forms share
    // one watch address as PlayerURL.
    const struct {
        const char* text;
        int code;
        const char* playerUrl;
        int width;
        int height;
    } cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5", 1, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", 420, 315},
        {"http://youtu.be/dQw4w9WgXcQ", 1, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", 420, 315},
        {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?rel=0", 1, "https://www.youtube.com/watch?v=dQw4w9WgXcQ", 420, 315},
        {"https://vimeo.com/76979871", 2, "https://vimeo.com/76979871", 400, 225},
        {"http://v.youku.com/v_show/id_XMjM0NTY3ODkw.html", 12, "http://v.youku.com/v_show/id_XMjM0NTY3ODkw.html", 480, 400},
        {"http://www.tudou.com/programs/view/abcdefghijk/", 11, "http://www.tudou.com/programs/view/abcdefghijk/", 480, 400},
        {"http://www.56.com/u12/v_MTIzNDU2Nz.html", 15, "http://player.56.com/v_MTIzNDU2Nz.swf", 480, 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = embed(QString::fromLatin1(c.text));
        EXPECT_EQ(r.InputKind, 1);
        EXPECT_EQ(r.Provider.SiteCode, c.code);
        EXPECT_EQ(r.PlayerURL, QString::fromLatin1(c.playerUrl));
        EXPECT_EQ(r.Width, c.width);
        EXPECT_EQ(r.Height, c.height);
        EXPECT_FALSE(r.EmbedHTML.isEmpty());
    }
}

TEST(VideoEmbed, YouTubeFrameMarkup)
{
    const auto r = embed("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    EXPECT_EQ(r.Provider.SiteName, "YouTube");
    EXPECT_EQ(r.EmbedHTML, "<iframe width=\"420\" height=\"315\" src=\"https://www.youtube.com/embed/dQw4w9WgXcQ\" "
                           "frameborder=\"0\" allowfullscreen></iframe>");
    // A size from the caller replaces the default 420 by 315 in the markup.
    const auto sized = embed("https://www.youtube.com/watch?v=dQw4w9WgXcQ", 640, 360);
    EXPECT_TRUE(sized.EmbedHTML.startsWith("<iframe width=\"640\" height=\"360\""));

    const auto vimeo = embed("https://vimeo.com/76979871");
    EXPECT_EQ(vimeo.EmbedHTML, "<iframe src=\"https://player.vimeo.com/video/76979871\" width=\"400\" height=\"225\" "
                               "frameborder=\"0\" webkitAllowFullScreen allowFullScreen></iframe>");
}

TEST(VideoEmbed, InvalidOrUnknownInput)
{
    // A ten-character id is not a video.
    auto r = embed("https://www.youtube.com/watch?v=dQw4w9WgXc");
    EXPECT_EQ(r.InputKind, 0);
    EXPECT_TRUE(r.EmbedHTML.isEmpty());
    r = embed("https://example.org/some/page");
    EXPECT_EQ(r.InputKind, 0);
    EXPECT_TRUE(r.EmbedHTML.isEmpty());
    // Empty text gives kind 0, yet the caller's 300 by 200 still come back in the record.
    r = embed("", 300, 200);
    EXPECT_EQ(r.InputKind, 0);
    EXPECT_EQ(r.Width, 300);
    EXPECT_EQ(r.Height, 200);
}

TEST(VideoEmbed, Snippets)
{
    // The site is unknown, so the code is 0 and the snippet comes back unaltered. Its source has
    // no scheme and gains http:, and its own 500 by 280 wins over the 10 by 10 passed in.
    const QString unknown = "<iframe width=\"500\" height=\"280\" src=\"//player.example.net/e/123\"></iframe>";
    auto r = embed(unknown, 10, 10);
    EXPECT_EQ(r.InputKind, 2);
    EXPECT_EQ(r.Provider.SiteCode, 0);
    EXPECT_EQ(r.PlayerURL, "http://player.example.net/e/123");
    EXPECT_EQ(r.EmbedHTML, unknown);
    EXPECT_EQ(r.Width, 500);
    EXPECT_EQ(r.Height, 280);

    // A known site's snippet is rebuilt with the snippet's size; case of the id is kept.
    r = embed("<IFRAME width='560' height=315 src='https://www.youtube.com/embed/AbCdEfGhIjK' frameborder=0></iframe>");
    EXPECT_EQ(r.InputKind, 2);
    EXPECT_EQ(r.Provider.SiteCode, 1);
    EXPECT_EQ(r.Width, 560);
    EXPECT_EQ(r.Height, 315);
    EXPECT_TRUE(r.EmbedHTML.contains("src=\"https://www.youtube.com/embed/AbCdEfGhIjK\""));

    r = embed("<object><embed src=\"http://player.youku.com/player.php/sid/XMjM0NTY3ODkw/v.swf\" "
              "width=\"480\" height=\"400\"></embed></object>");
    EXPECT_EQ(r.Provider.SiteCode, 12);
    // The snippet has neither of these two texts, so finding them shows that the markup was built
    // anew and not echoed.
    EXPECT_TRUE(r.EmbedHTML.contains("quality=\"high\""));
    EXPECT_TRUE(r.EmbedHTML.contains("application/x-shockwave-flash"));

    // No source at all.
    r = embed("<div>nothing</div>");
    EXPECT_EQ(r.InputKind, 0);
    EXPECT_TRUE(r.EmbedHTML.isEmpty());
}

TEST(VideoEmbed, QuotesCannotLeaveTheAttribute)
{
    // The quote sits in the id. Copied raw into a quoted attribute it would end the value and make
    // onload an attribute of its own. The site code is asserted first, because empty markup would
    // pass the last check and prove nothing.
    const auto r = embed("http://www.56.com/u1/v_a\"onload=x.html");
    ASSERT_EQ(r.Provider.SiteCode, 15);
    EXPECT_FALSE(r.EmbedHTML.contains("\"onload"));
}

} // namespace
