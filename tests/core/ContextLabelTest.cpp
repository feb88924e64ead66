// The context message list, the label's cycle (driven tick by tick), link opening and the manager.
#include "core/PvJContextLabelManager.h"
#include "core/PvLkContext.h"
#include "core/PvLkContextLabel.h"
#include "platform/Colors.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>

namespace {

// Three middle dots (U+00B7), neither full stops nor the single ellipsis character, so the caption
// ends in three characters that the tests strip again.
const QString kEllipsis = QStringLiteral("\u00B7\u00B7\u00B7");

// A context whose random draws are chosen by the test (0 unless queued).
class ContextFixture : public ::testing::Test {
protected:
    // Installs the draw source before a test sets any text, since setting the text already draws.
    // A queued value is returned unchecked, so a test must queue one below the bound it expects.
    void SetUp() override
    {
        context.SetRandomSource([this](int bound) {
            Bounds.push_back(bound);
            if (Draws.empty())
                return 0;
            int v = Draws.front();
            Draws.pop_front();
            return v;
        });
    }
    TPvLkContext context;
    std::deque<int> Draws;
    // Keeps the bound of each draw, which lets a test see from how many groups the context chose.
    std::vector<int> Bounds;
};

// One list text and what must come of it. The group count and base address are compared in every
// case; the color, time, text and link only when shown is true.
struct ParseCase {
    const char* name;
    const char* text;
    int groups;
    QString base;
    bool shown;
    std::int32_t color;
    int displayTime;
    QString messageText;
    QString link;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContextParse : public ContextFixture, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ContextParse, FirstMessage)
{
    const ParseCase& c = GetParam();
    context.SetMessageText(QString::fromUtf8(c.text));
    EXPECT_EQ(context.GroupCount(), c.groups);
    EXPECT_EQ(context.BaseAddress(), c.base);
    const auto message = context.TakeNextMessage();
    // Must be fatal, because the lines below dereference the optional.
    ASSERT_EQ(message.has_value(), c.shown);
    if (!c.shown)
        return;
    EXPECT_EQ(context.InitialText(), c.messageText);
    EXPECT_EQ(message->Color, c.color);
    EXPECT_EQ(message->DisplayTime, c.displayTime);
    EXPECT_EQ(message->Text, c.messageText);
    EXPECT_EQ(message->Link, c.link);
    EXPECT_EQ(message->BaseAddress, c.base);
}

// A group is four lines (color, time, text, link) and the last line of the list is the base
// address. In MissingFinalLine "link" is therefore taken as the address, and the three lines left
// make no group. In StrayLinesIgnored six lines precede the address: four make a group and two are
// dropped. Color numbers put blue in the high byte, so $00FF0000 is blue. A bad time still counts
// as a group but yields no message.
INSTANTIATE_TEST_SUITE_P(
    Lists, ContextParse,
    ::testing::Values(
        ParseCase{"DefaultColour", "-1\n4000\nHello\nhello.html\nhttps://example.org/\n", 1,
                  "https://example.org/", true, -1, 4000, "Hello", "hello.html"},
        ParseCase{"ColourName", "clRed\r\n1500\r\nRed one\r\nr\r\nhttps://b/", 1, "https://b/", true,
                  pv::RGBColor(255, 0, 0), 1500, "Red one", "r"},
        ParseCase{"ColourNumber", "$00FF0000\n1500\nBlue\nb\nhttps://b/", 1, "https://b/", true,
                  pv::RGBColor(0, 0, 255), 1500, "Blue", "b"},
        ParseCase{"BadColourUsesDefault", "purplish\n1500\nOdd\no\nhttps://b/", 1, "https://b/",
                  true, -1, 1500, "Odd", "o"},
        ParseCase{"BadTimeShowsNothing", "-1\nsoon\nOdd\no\nhttps://b/", 1, "https://b/", false, 0, 0,
                  "", ""},
        ParseCase{"ZeroTimeShowsNothing", "-1\n0\nOdd\no\nhttps://b/", 1, "https://b/", false, 0, 0,
                  "", ""},
        ParseCase{"MissingFinalLine", "-1\n1500\nText\nlink\n", 0, "link", false, 0, 0, "", ""},
        ParseCase{"StrayLinesIgnored", "-1\n1500\nText\nlink\n-1\n900\nhttps://b/", 1, "https://b/",
                  true, -1, 1500, "Text", "link"},
        ParseCase{"EmptyText", "", 0, "", false, 0, 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextFixture, CyclesGroupsInOrderAndRedrawsAtTheEnd)
{
    // Must be queued before the text is set, because SetMessageText makes the first draw. Drawing
    // 1 out of three groups starts the cycle at B.
    Draws = {1};
    context.SetMessageText(QStringLiteral("-1\n100\nA\na\n-1\n200\nB\nb\n-1\n300\nC\nc\nhttps://x/"));
    EXPECT_EQ(Bounds.back(), 3);
    EXPECT_EQ(context.InitialText(), QStringLiteral("B"));
    QStringList shown;
    for (int i = 0; i < 4; ++i)
        shown << context.TakeNextMessage()->Text;
    // From the drawn group to the end, then a new draw (0 here) and on from there.
    EXPECT_EQ(shown, (QStringList{"B", "C", "A", "B"}));
}

TEST_F(ContextFixture, SingleGroupRepeats)
{
    // With one group each redraw has a single possible result, so the message comes back every
    // time and never runs out.
    context.SetMessageText(QStringLiteral("-1\n100\nOnly\no\nhttps://x/"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(context.TakeNextMessage()->Text, QStringLiteral("Only"));
}

TEST_F(ContextFixture, DownloadOnlyWithAnAddress)
{
    QStringList asked;
    context.SetDownloadHandler([&](const QString& address) { asked << address; });
    // No address has been set yet, so the handler must not be asked for anything.
    context.StartContext();
    EXPECT_TRUE(asked.isEmpty());
    // A label made while the context has no message starts blank.
    TPvLkContextLabel label(nullptr, &context);
    EXPECT_TRUE(label.text().isEmpty());
    context.SetMessageListAddress(QStringLiteral("https://example.org/list.txt"));
    context.StartContext();
    EXPECT_EQ(asked, QStringList{"https://example.org/list.txt"});
}

class LabelFixture : public ContextFixture {
protected:
    void SetUp() override
    {
        // The base version installs the test's draw source; without this call the first group
        // would be chosen at random.
        ContextFixture::SetUp();
        // The text has to be there before the label is made, since the label takes its first
        // caption from the context as it is constructed.
        context.SetMessageText(
            QStringLiteral("-1\n4000\nFirst\n1\nclRed\n5000\nSecond\n2\nhttps://example.org/"));
        label = std::make_unique<TPvLkContextLabel>(nullptr, &context);
        // Wide enough for both captions, so no test sees a shortened text unless it narrows the
        // label itself.
        label->resize(2000, 20);
        // Messages whose color is -1 are drawn in this color; the one marked clRed overrides it.
        label->SetDefaultFontColor(pv::RGBColor(0, 48, 96));
    }
    QColor textColor() const { return label->palette().color(label->foregroundRole()); }
    void enter()
    {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its effect can be checked on the next line.
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(label.get(), &e);
    }
    void leave()
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(label.get(), &e);
    }
    void click()
    {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // For a release the button that caused the event is still the left one, but the set of
        // buttons held down is already empty.
        QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label.get(), &press);
        QApplication::sendEvent(label.get(), &release);
    }
    // Declared in the derived fixture, so the label is destroyed before the context in the base
    // that it points to.
    std::unique_ptr<TPvLkContextLabel> label;
};

TEST_F(LabelFixture, AlternatesMessagesAndPauses)
{
    EXPECT_EQ(label->text(), QStringLiteral("First"));
    EXPECT_EQ(label->CycleInterval(), TPvLkContextLabel::kCycleInterval);
    EXPECT_TRUE(label->CycleTimer()->isActive());

    // Ticks alternate between a blank caption and a message. The caption shown at construction
    // does not use up a message, which is why First appears again after this pause and Second only
    // after the next.
    label->CycleTick(); // blank for one pause
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(label->CycleInterval(), TPvLkContextLabel::kDefaultPause);

    label->CycleTick();
    EXPECT_EQ(label->text(), QStringLiteral("First"));
    EXPECT_EQ(label->CycleInterval(), 4000);
    EXPECT_EQ(textColor(), QColor(0, 48, 96));

    // Replaces the default pause. The change shows when the next tick blanks the label.
    label->SetTimeOut(700);
    label->CycleTick();
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(label->CycleInterval(), 700);

    label->CycleTick();
    EXPECT_EQ(label->text(), QStringLiteral("Second"));
    EXPECT_EQ(label->FullText(), QStringLiteral("Second"));
    EXPECT_EQ(label->CycleInterval(), 5000);
    EXPECT_EQ(textColor(), QColor(255, 0, 0));
    // The address to open is the base address of the list followed directly by the link of the
    // message, with nothing inserted between them.
    EXPECT_EQ(label->URL() + label->Link(), QStringLiteral("https://example.org/2"));
}

TEST_F(LabelFixture, MouseOverKeepsTheMessage)
{
    // Two ticks pass the blank phase and bring the first message, so the next tick would normally
    // clear it.
    label->CycleTick();
    label->CycleTick();
    ASSERT_EQ(label->text(), QStringLiteral("First"));
    enter();
    EXPECT_TRUE(label->font().underline());
    // While the mouse is over the label a tick leaves the text alone and sets the standard cycle
    // interval instead of a pause, so the label keeps ticking and can go on after the mouse has
    // left.
    for (int i = 0; i < 2; ++i) {
        label->CycleTick();
        EXPECT_EQ(label->text(), QStringLiteral("First"));
        EXPECT_EQ(label->CycleInterval(), TPvLkContextLabel::kCycleInterval);
    }
    leave();
    EXPECT_FALSE(label->font().underline());
    label->CycleTick();
    EXPECT_TRUE(label->text().isEmpty());
}

TEST_F(LabelFixture, WideMessageIsShortenedWithFullTextInToolTip)
{
    label->resize(60, 20);
    // Qt holds back resize events of hidden widgets until they are shown. With the label visible,
    // the later resize is handled at once.
    label->show();
    const QString longText = QStringLiteral("A message far too long for a narrow label");
    label->SetContext(-1, 1000, QStringLiteral("https://x/"), QString(), longText);
    EXPECT_TRUE(label->text().endsWith(kEllipsis));
    // With the three dots removed, what remains has to be an unchanged beginning of the full text.
    EXPECT_TRUE(longText.startsWith(label->text().chopped(kEllipsis.size())));
    EXPECT_LT(label->text().size(), longText.size());
    EXPECT_EQ(label->FullText(), longText);
    label->resize(2000, 20); // room again: the whole text
    EXPECT_EQ(label->text(), longText);
}

struct LinkCase {
    const char* base;
    const char* link;
    bool opened;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.base << c.link;
}

class LabelLinks : public LabelFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LabelLinks, OpensOnlyWebAndMailAddresses)
{
    QList<QUrl> opened;
    // Records the addresses handed out, so no real browser or mail program is started by the test.
    label->SetLinkOpener([&](const QUrl& url) { opened << url; });
    const LinkCase& c = GetParam();
    label->SetContext(-1, 1000, QString::fromUtf8(c.base), QString::fromUtf8(c.link),
                      QStringLiteral("Click me"));
    click();
    // Must be fatal, because first() on an empty list is undefined.
    ASSERT_EQ(opened.size(), c.opened ? 1 : 0);
    if (c.opened)
        EXPECT_EQ(opened.first().toString(), QString::fromUtf8(c.base) + QString::fromUtf8(c.link));
}

// The scheme of the joined address decides: http, https and mailto are opened, while file,
// javascript, ftp and an address without any scheme are refused.
INSTANTIATE_TEST_SUITE_P(Addresses, LabelLinks,
                         ::testing::Values(LinkCase{"https://example.org/", "news?id=3", true},
                                           LinkCase{"http://example.org/", "a", true},
                                           LinkCase{"mailto:", "me@example.org", true},
                                           LinkCase{"file:///etc/", "passwd", false},
                                           LinkCase{"javascript:", "alert(1)", false},
                                           LinkCase{"ftp://example.org/", "x", false},
                                           LinkCase{"", "relative/page", false}));

TEST_F(LabelFixture, BlankLabelOpensNothing)
{
    QList<QUrl> opened;
    label->SetLinkOpener([&](const QUrl& url) { opened << url; });
    label->CycleTick(); // caption cleared, link of the last message remains
    click();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ContextFixture, ManagerCreatesAndFreesLabelsInPanels)
{
    context.SetMessageText(QStringLiteral("-1\n100\nHi\nh\nhttps://x/"));
    TPvJContextLabelManager manager(false, &context);
    auto panel = std::make_unique<QWidget>();
    TPvJContextLabelController* controller = manager.AddLabel(panel.get());
    // QPointer turns null when the widget is deleted, which lets the test see the label go without
    // touching freed memory.
    QPointer<TPvLkContextLabel> label = controller->Label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parentWidget(), panel.get());
    EXPECT_FALSE(label->isHidden()); // shown even with the option off
    EXPECT_EQ(label->text(), QStringLiteral("Hi"));
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(0, 48, 96));
    EXPECT_EQ(manager.LabelCount(), 1);
    manager.RemoveLabel(controller);
    // No event loop runs in between, so the label has to be deleted directly by RemoveLabel and
    // not through deleteLater.
    EXPECT_TRUE(label.isNull());
    EXPECT_EQ(manager.LabelCount(), 0);

    // A panel freed before its label is removed.
    TPvJContextLabelController* second = manager.AddLabel(panel.get());
    // Destroying the panel deletes the label as its child. The controller survives, must report no
    // label, and must still be removable without deleting the label a second time.
    panel.reset();
    EXPECT_EQ(second->Label(), nullptr);
    manager.RemoveLabel(second);
    EXPECT_EQ(manager.LabelCount(), 0);
}

} // namespace
