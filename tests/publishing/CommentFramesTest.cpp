// The comment frames of the editor's information pane: the visitor-comment choices keep the entry's
// three states and report only the user's changes; the server list takes only web addresses.
#include "core/ui/PvJLibDlg.h"
#include "publishing/framMyComment.h"
#include "publishing/framVisitorComment.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

TEST(VisitorCommentFrame, KeepsEachStateAndReportsOnlyTheUsersChanges)
{
    TframVisitorComment frame;
    int changes = 0;
    frame.OnChange = [&] { ++changes; };
    for (std::uint8_t visitor : {0, 1, 255})
        for (std::uint8_t ping : {0, 1, 255}) {
            frame.SetVisitorComment(visitor);
            frame.SetTrackBackPing(ping);
            EXPECT_EQ(frame.GetVisitorComment(), visitor);
            EXPECT_EQ(frame.GetTrackBackPing(), ping);
        }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(frame.cbVisitorComment->text(), QStringLiteral("Visitor Comment"));
    EXPECT_EQ(frame.cbTrackBackPing->text(), QStringLiteral("TrackBack Ping"));
    frame.cbTrackBackPing->click();
    EXPECT_EQ(changes, 1);
}

class MyCommentFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        frame.OnChange = [this] { ++changes; };
    }
    void TearDown() override { pv::setMessageService(previous); }
    void Type(const QString& text, QAction* action)
    {
        frame.edServer->setText(text);
        action->trigger();
    }

    TframMyComment frame;
    pv::MessageService previous;
    QStringList messages;
    int changes = 0;
};

TEST_F(MyCommentFrame, TakesOnlyWebAddresses)
{
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"http://ping.example.org/rpc", true},
        {"  https://tb.example.com/trackback/7  ", true},
        {"HTTP://ping.example.org/rpc", true}, // the same server once
        {"", false},
        {"   ", false},
        {"ping.example.org", false},
        {"ftp://files.example.org/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http://", false},
    };
    for (const auto& c : cases) {
        messages.clear();
        Type(QString::fromLatin1(c.text), frame.acAdd);
        EXPECT_EQ(messages.isEmpty(), c.taken) << c.text;
    }
    EXPECT_EQ(frame.GetPingServers(),
              (QStringList{QStringLiteral("http://ping.example.org/rpc"), QStringLiteral("https://tb.example.com/trackback/7")}));
    EXPECT_EQ(changes, 2);
}

TEST_F(MyCommentFrame, EditAndDeleteTheSelectedServer)
{
    frame.SetPingServers({QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")});
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(frame.acEdit->isEnabled());
    frame.lvServers->setCurrentRow(1);
    EXPECT_EQ(frame.edServer->text(), QStringLiteral("http://b.example/"));
    Type(QStringLiteral("not an address"), frame.acEdit);
    EXPECT_EQ(messages.size(), 1);
    Type(QStringLiteral("https://c.example/"), frame.acEdit);
    EXPECT_EQ(frame.GetPingServers(), (QStringList{QStringLiteral("http://a.example/"), QStringLiteral("https://c.example/")}));
    frame.lvServers->setCurrentRow(0);
    frame.acDelete->trigger();
    EXPECT_EQ(frame.GetPingServers(), QStringList{QStringLiteral("https://c.example/")});
    EXPECT_EQ(changes, 2);
}

} // namespace
