// The sign-in page opens through the one opener: only web and mail addresses reach it.
#include "foundation/PvLinkOpener.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Swaps the program's link opener for a recorder, then checks both the return value for each
// address and the list of addresses that got through.
TEST(LinkOpener, OnlyWebAndMailAddressesAreOpened)
{
    QStringList opened;
    const pv::LinkOpener previous = pv::setLinkOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1:1/oauth/authorize?oauth_token=a", true},
        {"  https://example.com/x  ", true},
        {"mailto:someone@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pv::openOutsideLink(QString::fromLatin1(c.address)), c.opens) << c.address;
    // The three accepted addresses in call order, the second without its surrounding blanks.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("http://127.0.0.1:1/oauth/authorize?oauth_token=a"),
                                   QStringLiteral("https://example.com/x"), QStringLiteral("mailto:someone@example.com")}));
    // The recorder refers to a local list, so it must be replaced before the test returns.
    pv::setLinkOpener(previous);
}

} // namespace
