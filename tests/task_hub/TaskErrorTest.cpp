// The job error: briefs, details and the known flag per library code, the server-text rule, the
// explicit texts, the result header a status becomes, and which window Show picks.
#include "task_hub/PvJQeTaskError.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Turns made-up failed statuses into TPvJQeTaskError objects and checks the texts, type and known
// flag that come out, then the result header built from a status, then the window Show picks.
// Failed supplies the statuses, while the tests for explicit texts go through SetTexts or the
// manager's helpers. The known flag ties the parts together: with 1 the message text is the brief,
// with 0 it is the detail. Show reports through two static handlers shared by the whole program,
// so the fixture at the end installs recording ones before each of its tests and clears them
// afterwards.
TPvLkExecutionStatusRec Failed(std::uint8_t code, const QString& message)
{
    TPvLkExecutionStatusRec status;
    status.Success = false;
    status.ErrorCode = code;
    status.ErrorClass = QStringLiteral("EPvTest");
    status.ErrorMessage = message;
    return status;
}

// The blanks at both ends matter: the rows for codes 0, 96 and 99 expect this text back unchanged
// as the brief, so a server text must not be trimmed on its way there.
const QString kServer = QStringLiteral("  Blog is closed for maintenance  ");
const QString kUnhandled = QStringLiteral("An unhandled error has occurred.");

// One row of the code table: the status that goes in and the texts and flag that must come out.
struct CodeCase {
    int code;
    QString message;
    QString brief;
    QString detail; // empty: the status's message
    // Also decides the expected message text: 1 means the brief, 0 the detail.
    std::uint8_t known;
};

TEST(TaskError, CodeTableGivesBriefDetailAndKnownFlag)
{
    // Code 7 arrives without a message in its row, so this one text has to serve as both brief and
    // detail.
    const QString timeout = QStringLiteral(
        "A Read Timeout has occured due to bad network conditions, you may retry at a later time or in other network "
        "environment. If you are using Proxy Server for your connection, please verify your Proxy Server settings.");
    // The pair sits on both sides of a length limit. For code 97 a text of 150 characters is still
    // used as the brief, while 151 characters bring the general XMLRPC sentence and leave the long
    // text as the detail.
    const QString text150(150, QLatin1Char('x'));
    const QString text151(151, QLatin1Char('y'));
    // Several codes have two rows, since the result depends on the message as well. Code 142 with
    // "too large" gets a brief that ends in that text and keeps "too large" as detail; without a
    // message it gets the plain sentence for both.
    const std::vector<CodeCase> cases = {
        {2, QStringLiteral("Server said no"), QStringLiteral("Server said no"), {}, 1},
        {4, QStringLiteral("stopped by user"), QStringLiteral("Task aborted."), QStringLiteral("Task aborted."), 1},
        {7, QString(), timeout, timeout, 1},
        {9, QStringLiteral("socket reset"), QStringLiteral("socket reset"), {}, 1},
        {48, QString(), QStringLiteral("Error Type: 48"), QStringLiteral("Error Type: 48"), 1},
        {120, QString(), QStringLiteral("Error Type: 120"), QStringLiteral("Error Type: 120"), 1},
        {43, QString(), QStringLiteral("Invalid login, please check your username and password"),
         QStringLiteral("Invalid login, please check your username and password"), 1},
        {49, QStringLiteral("refused"), QStringLiteral("Connection problem"), {}, 0},
        {93, QStringLiteral("unreachable"), QStringLiteral("Connection problem"), {}, 0},
        {53, QStringLiteral("blocked"),
         QStringLiteral("Jotara is not able to establish a connection, please check your firewall settings."), {}, 1},
        {96, kServer, kServer, {}, 0},
        {96, QStringLiteral("   "), QStringLiteral("The server has returned an unknown error."), QStringLiteral("   "), 0},
        {97, text150, text150, {}, 0},
        {97, text151, QStringLiteral("The server has returned an unknown XMLRPC error."), {}, 0},
        {98, QString(), QStringLiteral("The server has returned an unknown HTML error."),
         QStringLiteral("The server has returned an unknown HTML error."), 0},
        {99, text151, QStringLiteral("Server operation failure."), {}, 1},
        {99, kServer, kServer, {}, 1},
        {106, kServer, QStringLiteral("The server has returned an unknown error."), {}, 0},
        {107, QString(), QStringLiteral("Authetication failed."), QStringLiteral("Authetication failed."), 1},
        {140, QStringLiteral("401"), QStringLiteral("Authetication failed."), {}, 1},
        {145, QStringLiteral("bmp"),
         QStringLiteral("The picture format that you are uploading is not supported by server."), {}, 1},
        {126, QStringLiteral("out of memory"), QStringLiteral("Failed to create image. Error: out of memory"), {}, 1},
        {126, QString(), QStringLiteral("Error Type: 126"), QStringLiteral("Error Type: 126"), 1},
        {142, QStringLiteral("too large"),
         QStringLiteral("An error has been encountered when uploading picture: too large"), {}, 1},
        {142, QString(), QStringLiteral("An error has been encountered when uploading picture."),
         QStringLiteral("An error has been encountered when uploading picture."), 1},
        {143, QStringLiteral("kept as is"), QString(), {}, 1},
        {143, QString(), QString(), QString(), 1},
        {0, kServer, kServer, {}, 0},
        {110, text151, kUnhandled, {}, 0},
        {255, QString(), kUnhandled, kUnhandled, 0},
    };
    for (const CodeCase& c : cases) {
        // The code alone would not identify a row, as some codes occur twice. The length tells
        // them apart: for 96 it is 34 for the server text and 3 for the blanks.
        SCOPED_TRACE(testing::Message() << "code " << c.code << " message length " << c.message.size());
        TPvJQeTaskError error;
        error.SetFromStatus(Failed(static_cast<std::uint8_t>(c.code), c.message));
        // The test is for null, not empty: {} in a row makes a null QString, which stands for
        // "same as the message". A row that expects another detail spells it out.
        const QString detail = c.detail.isNull() ? c.message : c.detail;
        const TPvJErrorInfoRec info = error.GetErrorInfo();
        EXPECT_EQ(info.ErrorType, c.code);
        EXPECT_EQ(info.BriefMessage, c.brief);
        EXPECT_EQ(info.DetailedMessage, detail);
        EXPECT_EQ(error.Known(), c.known);
        // Code 49 with "refused" has the flag 0, so the user reads "refused" and not "Connection
        // problem". Code 53 with "blocked" has the flag 1, so the user reads the firewall
        // sentence.
        EXPECT_EQ(error.GetMessageText(), c.known == 1 ? c.brief : detail);
    }
}

TEST(TaskError, EveryCodeHasABriefOrKeepsTheDetail)
{
    // Whatever a library reports without a message, the user gets some text; only 2 (the message
    // itself) and 143 (the detail alone) may leave it empty.
    for (int code = 0; code <= 255; ++code) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        SCOPED_TRACE(code);
        TPvJQeTaskError error;
        error.SetFromStatus(Failed(static_cast<std::uint8_t>(code), QString()));
        if (code != 2 && code != 143) {
            // Trimmed first, so that a brief made of blanks does not pass as text.
            EXPECT_FALSE(error.BriefText().trimmed().isEmpty());
            // With no message to show, the detail has to fall back to the brief.
            EXPECT_EQ(error.DetailText(), error.BriefText());
        }
    }
}

// One object is filled twice. The second filling must replace the type, both texts and the choice
// of message text, with nothing of code 50 left over.
TEST(TaskError, SetTextsReplacesAnEarlierStatus)
{
    TPvJQeTaskError error;
    error.SetFromStatus(Failed(50, QStringLiteral("refused")));
    // Makes sure the object starts with the flag 0, where the message text is the detail. Only
    // then does the last check show that SetTexts switched it to the brief.
    ASSERT_EQ(error.Known(), 0);
    error.SetTexts(QStringLiteral("You must have at least one blog in your account."), QStringLiteral("no blogs"));
    const TPvJErrorInfoRec info = error.GetErrorInfo();
    // Texts set by hand carry no library code; their type is 1.
    EXPECT_EQ(info.ErrorType, 1);
    EXPECT_EQ(info.BriefMessage, QStringLiteral("You must have at least one blog in your account."));
    EXPECT_EQ(info.DetailedMessage, QStringLiteral("no blogs"));
    EXPECT_EQ(error.GetMessageText(), info.BriefMessage);
}

TEST(TaskError, ManagerHelpersFillNewObjects)
{
    auto fromStatus = TdmQeTaskManager::MakeTaskErrorFromStatus(Failed(101, QString()));
    // Stops the test here on a null pointer, as the next line dereferences it.
    ASSERT_TRUE(fromStatus);
    EXPECT_EQ(fromStatus->GetMessageText(), QStringLiteral("Post permalink not found."));

    auto fromTexts = TdmQeTaskManager::MakeTaskError(QStringLiteral("Brief"), QStringLiteral("Detail"));
    ASSERT_TRUE(fromTexts);
    EXPECT_EQ(fromTexts->GetErrorInfo().ErrorType, 1);
    EXPECT_EQ(fromTexts->GetErrorInfo().DetailedMessage, QStringLiteral("Detail"));
    // Each call has to create its own object; with a shared one the second filling would overwrite
    // the texts of the first.
    EXPECT_NE(fromStatus.get(), fromTexts.get());

    // A short reported text stands as it is; a long one gets the general brief and stays the detail.
    EXPECT_EQ(TdmQeTaskManager::MakeTaskErrorFromText(QStringLiteral("Disk full"))->GetErrorInfo().BriefMessage,
              QStringLiteral("Disk full"));
    // At 300 characters it is well past the 150 that the code table still accepts as a brief.
    const QString longText(300, QLatin1Char('z'));
    auto fromLong = TdmQeTaskManager::MakeTaskErrorFromText(longText);
    EXPECT_EQ(fromLong->GetErrorInfo().BriefMessage, kUnhandled);
    EXPECT_EQ(fromLong->GetErrorInfo().DetailedMessage, longText);
}

// The header's Kind is 0 for success, 1 for failure and 2 for an abort. Only Kind 1 comes with an
// error object, so code that reads Error has to look at Kind or test the pointer first.
TEST(TaskError, StatusBecomesResultHeader)
{
    // Success is not set here, so the test also relies on a default status counting as a success.
    TPvLkExecutionStatusRec success;
    success.ErrorCode = 4; // ignored when the flag says success
    const TPvJTaskStatusInfoRec ok = MakeTaskStatusInfo(success);
    EXPECT_EQ(ok.Kind, 0);
    EXPECT_FALSE(ok.Error);

    const TPvJTaskStatusInfoRec aborted = MakeTaskStatusInfo(Failed(4, QString()));
    EXPECT_EQ(aborted.Kind, 2);
    EXPECT_FALSE(aborted.Error);

    // The brief belonging to code 90 is the message text here, not the "dns" that came with the
    // status.
    const TPvJTaskStatusInfoRec failed = MakeTaskStatusInfo(Failed(90, QStringLiteral("dns")));
    EXPECT_EQ(failed.Kind, 1);
    ASSERT_TRUE(failed.Error);
    EXPECT_EQ(failed.Error->GetMessageText(), QStringLiteral("The specified server could not be reached."));

    // With false as second argument an abort is not singled out: the same code 4 that gave Kind 2
    // above now gives Kind 1 and an error object.
    const TPvJTaskStatusInfoRec noAbortKind = MakeTaskStatusInfo(Failed(4, QString()), false);
    EXPECT_EQ(noAbortKind.Kind, 1);
    ASSERT_TRUE(noAbortKind.Error);
    EXPECT_EQ(noAbortKind.Error->GetErrorInfo().BriefMessage, QStringLiteral("Task aborted."));
}

// Records what Show asked for; restores the empty handlers afterwards.
class TaskErrorShow : public testing::Test {
protected:
    void SetUp() override { Install(true); }
    // The handlers capture this fixture. If they stayed installed, a later Show would write into a
    // destroyed object.
    void TearDown() override
    {
        TPvJQeTaskError::SetDetailsHandler({});
        TPvJQeTaskError::SetErrorBoxHandler({});
    }
    void Install(bool withDetails)
    {
        // An empty function stands for "no details window"; Show then has to fall back to the
        // message box.
        TPvJQeTaskError::SetDetailsHandler(
            withDetails ? TPvJQeTaskError::DetailsHandler([this](const TPvJErrorInfoRec& info) { details = info; })
                        : TPvJQeTaskError::DetailsHandler());
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { boxes.push_back(text); });
    }
    // Empty means the details window was not asked for, which a record with blank texts could not
    // express.
    std::optional<TPvJErrorInfoRec> details;
    std::vector<QString> boxes;
};

// An abort shows nothing at all. A problem with the flag 0, or own texts with a real detail, goes
// to the details window. Known codes, and own texts whose detail is only blanks, go to the box.
// Code 43 goes to the box even though it has the detail "401".
TEST_F(TaskErrorShow, RoutesByCodeAndKnownFlag)
{
    struct Case {
        const char* name;
        std::function<void(TPvJQeTaskError&)> fill;
        bool detailsWindow;
        bool box;
    };
    const std::vector<Case> cases = {
        {"aborted", [](TPvJQeTaskError& e) { e.SetFromStatus(Failed(4, QStringLiteral("x"))); }, false, false},
        {"server problem", [](TPvJQeTaskError& e) { e.SetFromStatus(Failed(60, QStringLiteral("reset"))); }, true,
         false},
        {"own texts with detail", [](TPvJQeTaskError& e) { e.SetTexts(QStringLiteral("B"), QStringLiteral("D")); },
         true, false},
        {"own texts, blank detail", [](TPvJQeTaskError& e) { e.SetTexts(QStringLiteral("B"), QStringLiteral("  ")); },
         false, true},
        {"known code", [](TPvJQeTaskError& e) { e.SetFromStatus(Failed(43, QStringLiteral("401"))); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records belong to the fixture and outlive a case, so a report from the previous row
        // would otherwise count for this one.
        details.reset();
        boxes.clear();
        TPvJQeTaskError error;
        c.fill(error);
        error.Show();
        EXPECT_EQ(details.has_value(), c.detailsWindow);
        if (details) {
            EXPECT_EQ(details->BriefMessage, error.BriefText());
            EXPECT_EQ(details->DetailedMessage, error.DetailText());
        }
        // An assert and not an expect, because front() below is undefined on an empty vector.
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box)
            EXPECT_EQ(boxes.front(), error.BriefText());
    }
}

// Both errors would open the details window if there were one. In the box each shows its message
// text: the detail for code 60, whose flag is 0, and the brief for texts set by hand.
TEST_F(TaskErrorShow, WithoutDetailsWindowTheBoxShowsTheMessageText)
{
    // Replaces the handlers that SetUp has installed just before.
    Install(false);
    TPvJQeTaskError serverProblem;
    serverProblem.SetFromStatus(Failed(60, QStringLiteral("Connection reset by peer")));
    serverProblem.Show();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), QStringLiteral("Connection reset by peer"));

    boxes.clear();
    auto own = TdmQeTaskManager::MakeTaskError(QStringLiteral("Brief"), QStringLiteral("Detail"));
    own->Show();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), QStringLiteral("Brief"));
}

} // namespace
