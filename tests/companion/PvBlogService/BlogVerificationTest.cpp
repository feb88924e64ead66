// Verification codes of the blog manager's jobs, answered as the hub's queued dialog answers them:
// the Google host's sign-in (google_peer.py) asks for a captcha, the picture comes from the peer,
// the Atom feeds from atompub_peer.py, the posts from a real database copy.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "companion/PvBlogService/BlogTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace verifytest {

const QString kCaptchaUser = QStringLiteral("captcha@example.org");
// addBlogList derives account 30061 from this number, the same account that signIn names by
// default.
constexpr std::int32_t kCaptchaBlog = 61;

// Collects the manager's reports by kind, so that a test can wait for the n-th of one kind without
// regard to the others.
struct VerifyReports : blogtest::ReportLog {
    QList<TPvLkBlogVerifyCodeRec> required;
    QList<TPvLkVerificationCheckedRec> checked;
    QList<TPvLkTaskGetBlogListCompleteRec> blogLists;
    QList<TPvLkPublishPostCompleteRec> published;
    QList<TPvLkDeletePostCompleteRec> deleted;

    void bind(IPvLkBlogManager& m)
    {
        // The handlers keep a pointer to this object. It stays valid because TearDown releases the
        // manager before the fixture's members are destroyed.
        m.SetOnVerificationCodeRequired([this](TPvLkBlogVerifyCodeRec& r, std::uint8_t& result) {
            // The result comes in as Later and is left so: the job goes on waiting, and the test
            // answers afterwards through AnswerVerificationCode.
            EXPECT_EQ(result, PvBlogVerifyAnswer::Later);
            add(required, r);
        });
        m.SetOnVerificationCodeChecked([this](TPvLkVerificationCheckedRec& r) { add(checked, r); });
        m.SetOnGetBlogListsComplete([this](TPvLkTaskGetBlogListCompleteRec& r) { add(blogLists, r); });
        m.SetOnPublishPostComplete([this](TPvLkPublishPostCompleteRec& r) { add(published, r); });
        m.SetOnDeletePostComplete([this](TPvLkDeletePostCompleteRec& r) { add(deleted, r); });
    }
    template <class L>
    auto at(L& list, qsizetype index)
    {
        // Waits until the report at this index has come. After a timeout the failure is recorded
        // and value() gives a default record, so the test goes on without reading past the end.
        EXPECT_TRUE(waitFor(list, index + 1));
        std::lock_guard<std::mutex> g(lock);
        return list.value(index);
    }
    // Does not wait, so it suits checks that nothing more has come, made once a later report of
    // the same job is in.
    template <class L>
    qsizetype count(L& list)
    {
        std::lock_guard<std::mutex> g(lock);
        return list.size();
    }
};

// Builds the reply the way the dialog does: the task action picks the open request, Text3 carries
// the typed code, and the kind says whether it is an answer, a wish for a new picture or a cancel.
TPvJVerifyCodeReturnInfoRec answerOf(const TPvLkTaskActionRec& action, std::uint8_t kind, const QString& text = QString())
{
    TPvJVerifyCodeReturnInfoRec answer;
    answer.VerifyCodeInfo.TaskAction = action;
    answer.VerifyCodeInfo.Text3 = text;
    answer.Answer = kind;
    return answer;
}

class BlogVerification : public blogtest::AtomAndGoogleFixture {
protected:
    // The order counts: the store gives the token that bindManager needs, and the handlers and the
    // sign-in address are in place before a test starts its first job.
    void SetUp() override
    {
        ASSERT_TRUE(atom && atom->started()) << (atom ? atom->errorText().toStdString() : std::string());
        ASSERT_TRUE(google && google->started()) << (google ? google->errorText().toStdString() : std::string());
        SetUpStore();
        bindManager();
        reports.bind(*manager);
        // Sends the sign-in to the local peer; the feeds come from the other peer through each
        // account's own address.
        manager->SetGoogleLoginURL(google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    }

    // A sign-in of the captcha account, stored (its jobs' codes are answered later) unless accountId
    // is 0 (the account wizard's: answered in place); each test its own password, so no token is
    // cached for it.
    std::int32_t signIn(const QString& password, const QString& user = kCaptchaUser, std::int32_t accountId = 30000 + kCaptchaBlog)
    {
        TPvLkGetBlogListsRec lists;
        lists.AccountId = accountId;
        lists.HostId = PvBlogApi::GData;
        lists.ApiUrl = atom->baseUrl() + QStringLiteral("/feeds/default/blogs");
        lists.UserName = user;
        lists.Password = password;
        // The number returned is the TaskID carried by the reports of this job, which is how the
        // tests tie the two together.
        const std::int32_t id = manager->GetBlogLists(lists);
        EXPECT_GT(id, 0);
        return id;
    }
    // The captcha answers the sign-in peer saw, in order.
    static QStringList captchaAnswers(const QString& password)
    {
        // The peer serves the whole suite, so the log is filtered by password, which is why tests
        // use different ones. Sign-ins without a code have no logincaptcha field and are passed
        // over.
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(blogtest::httpGet(google->baseUrl() + QStringLiteral("/log"))).array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("Passwd")).toString() == password && o.contains(QStringLiteral("logincaptcha")))
                out.append(o.value(QStringLiteral("logincaptcha")).toString());
        }
        return out;
    }

    VerifyReports reports;
};


// Follows one post through a captcha: the publish waits, a wrong code brings a second picture
// under the same request, and the right code lets the post go out.
TEST_F(BlogVerification, RefusedCodeIsAskedAgainWithANewPictureAndTheAcceptedOneLetsThePostGoOut)
{
    const QString password = QStringLiteral("pw refused");
    addBlogList(kCaptchaBlog, PvBlogApi::GData, kCaptchaUser, password, QStringLiteral("7001"),
                atom->baseUrl() + QStringLiteral("/feeds/default/blogs"));
    entry(10201, QStringLiteral("Behind a captcha"));
    ASSERT_GT(manager->PublishPost(publishRequest(10201, kCaptchaBlog, 801, false)), 0);

    // The post is held at this point; nothing more happens to it until the request is answered.
    const TPvLkBlogVerifyCodeRec asked = reports.at(reports.required, 0);
    EXPECT_EQ(asked.CodeKind, PvBlogVerifyKind::Publish);
    EXPECT_EQ(asked.TaskAction.TaskID, 801);
    EXPECT_EQ(asked.BlogListId, kCaptchaBlog);
    EXPECT_EQ(asked.PictureFormat, QStringLiteral("png"));
    // Checks the first bytes of a PNG file, so the picture itself was fetched and not just its
    // address.
    EXPECT_TRUE(asked.Picture.startsWith("\x89PNG"));

    // an answer naming another task is not taken
    TPvLkTaskActionRec other = asked.TaskAction;
    other.TaskID = 99999;
    EXPECT_FALSE(manager->AnswerVerificationCode(answerOf(other, PvBlogVerifyAnswer::Answered, QStringLiteral("answer"))));

    // True only means that an open request took the answer. This code is wrong and is still taken;
    // the verdict comes in the next report.
    ASSERT_TRUE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Answered, QStringLiteral("wrong"))));
    const TPvLkVerificationCheckedRec refused = reports.at(reports.checked, 0);
    // Result is 1 here and also for the accepted code further down. The picture tells them apart:
    // a refused code comes with a new one, an accepted code with none.
    EXPECT_EQ(refused.Result, 1);
    EXPECT_EQ(refused.TaskAction.TaskID, 801);
    EXPECT_EQ(refused.PictureFormat, QStringLiteral("png"));
    EXPECT_FALSE(refused.Picture.isEmpty());
    EXPECT_NE(refused.Picture, asked.Picture);

    // Answered with the task action of the first question, since the request is still the same
    // one. The spaces around the code are removed before it is sent, as the peer's log shows
    // below.
    ASSERT_TRUE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Answered, QStringLiteral(" answer "))));
    const TPvLkPublishPostCompleteRec done = reports.at(reports.published, 0);
    EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_TRUE(done.NewPost);
    EXPECT_EQ(state(10201, kCaptchaBlog).ServerPostId, done.Text);
    // Read without waiting, because the check of the accepted code has to be reported before the
    // post's completion. The assert also guards the index used next.
    ASSERT_EQ(reports.count(reports.checked), 2);
    const TPvLkVerificationCheckedRec accepted = reports.at(reports.checked, 1);
    EXPECT_EQ(accepted.Result, 1);
    EXPECT_TRUE(accepted.Picture.isEmpty());
    EXPECT_EQ(reports.count(reports.required), 1); // the refused code did not open a second request
    EXPECT_EQ(captchaAnswers(password), (QStringList{QStringLiteral("wrong"), QStringLiteral("answer")}));
    // nothing is pending any more
    EXPECT_FALSE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Answered, QStringLiteral("answer"))));
}

// Both answers that carry no code are tried on one sign-in: the first keeps the request open, the
// second ends it.
TEST_F(BlogVerification, NewPictureKeepsTheRequestAndCancellingEndsTheSignIn)
{
    const QString password = QStringLiteral("pw new picture");
    const std::int32_t job = signIn(password);
    const TPvLkBlogVerifyCodeRec asked = reports.at(reports.required, 0);
    EXPECT_EQ(asked.CodeKind, PvBlogVerifyKind::SignIn);
    EXPECT_EQ(asked.TaskAction.TaskID, job);

    // Only the picture is replaced. The request stays open under the same task action, so the
    // cancel below still finds it.
    ASSERT_TRUE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::NewPicture)));
    const TPvLkVerificationCheckedRec fresh = reports.at(reports.checked, 0);
    EXPECT_EQ(fresh.Result, 1);
    EXPECT_EQ(fresh.PictureFormat, QStringLiteral("png"));
    EXPECT_NE(fresh.Picture, asked.Picture);

    ASSERT_TRUE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Cancel)));
    const TPvLkTaskGetBlogListCompleteRec done = reports.at(reports.blogLists, 0);
    EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::VerificationCancelled);
    EXPECT_TRUE(done.Blogs.isEmpty());
    // The one report is from the new picture; cancelling ends the job without reporting a checked
    // code.
    EXPECT_EQ(reports.count(reports.checked), 1);
    EXPECT_TRUE(captchaAnswers(password).isEmpty()); // nothing was sent for the cancelled code
}

// Two ways a wait ends without an answer, told apart by the error code: time running out gives
// VerificationWrong, cancelling the task gives Aborted.
TEST_F(BlogVerification, UnansweredOrCancelledTaskEndsTheWait)
{
    struct Case {
        const char* name;
        bool cancelTask; // else the wait times out
        std::uint8_t code;
    } cases[] = {
        {"unanswered", false, PvBlogError::VerificationWrong},
        {"task cancelled", true, PvBlogError::Aborted},
    };
    // Each case adds one question and one completion, so the same index finds both.
    qsizetype index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // long enough for the cancel to come first, short for the unanswered case
        manager->SetVerificationTimeout(c.cancelTask ? 600000 : 300);
        // The index makes the passwords differ, "pw wait 0" and "pw wait 1", so the second case
        // has to sign in afresh.
        const std::int32_t job = signIn(QStringLiteral("pw wait %1").arg(index));
        const TPvLkBlogVerifyCodeRec asked = reports.at(reports.required, index);
        // Sent only after the question has been reported, so the cancel meets a job that is
        // already waiting for its code.
        if (c.cancelTask)
            manager->CancelTask(job, 0);
        const TPvLkTaskGetBlogListCompleteRec done = reports.at(reports.blogLists, index);
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.code) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // a late answer finds no request
        EXPECT_FALSE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Answered, QStringLiteral("answer"))));
        ++index;
    }
    EXPECT_EQ(reports.count(reports.checked), 0);
}

// Only the user name differs between the passes, and it decides which unusable picture the sign-in
// peer offers. The job must fail by itself instead of passing the question on.
TEST_F(BlogVerification, PictureTooLargeNotAPictureOrNotOnTheWebIsNotShown)
{
    const QString users[] = {QStringLiteral("bigcaptcha@example.org"), QStringLiteral("textcaptcha@example.org"),
                             QStringLiteral("filecaptcha@example.org")};
    qsizetype index = 0;
    for (const QString& user : users) {
        SCOPED_TRACE(user.toStdString());
        signIn(QStringLiteral("pw picture"), user);
        const TPvLkTaskGetBlogListCompleteRec done = reports.at(reports.blogLists, index++);
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        // The same code as for a question left unanswered, so the receiver needs no separate case
        // for a bad picture.
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::VerificationWrong);
    }
    // Checked after the last completion, when no job is left that could still ask.
    EXPECT_EQ(reports.count(reports.required), 0);
}

// An empty handler takes away the one set in bind(), so the question has nowhere to go and the job
// ends as if nobody had replied.
TEST_F(BlogVerification, WithNobodyToAskTheSignInFailsAsUnanswered)
{
    manager->SetOnVerificationCodeRequired({});
    signIn(QStringLiteral("pw nobody"));
    const TPvLkTaskGetBlogListCompleteRec done = reports.at(reports.blogLists, 0);
    EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::VerificationWrong);
    EXPECT_TRUE(captchaAnswers(QStringLiteral("pw nobody")).isEmpty());
}

// The account wizard's sign-in of a new account: the captcha is asked through OnCaptchaRequired and
// answered in the record, as the hub's required-mode dialog answers it; nothing waits in a queue.
TEST_F(BlogVerification, ANewAccountsCaptchaIsAnsweredInPlace)
{
    // Marks for the handler below and never sent as codes: it turns them into the matching field
    // of the record.
    const QString kNew = QStringLiteral("<new picture>"), kCancel = QStringLiteral("<cancel>");
    struct Case {
        const char* name;
        bool handler;
        QStringList answers; // the handler's answers in turn: a text, kNew or kCancel
        std::uint8_t code;   // 0: signed in
        QStringList sent;    // the captcha answers the sign-in peer received
    } cases[] = {
        {"refused, then accepted", true, {QStringLiteral("wrong"), QStringLiteral(" answer ")}, 0, {QStringLiteral("wrong"), QStringLiteral("answer")}},
        {"a new picture, then accepted", true, {kNew, QStringLiteral("answer")}, 0, {QStringLiteral("answer")}},
        {"cancelled", true, {kCancel}, PvBlogError::VerificationCancelled, {}},
        {"left empty", true, {QString()}, PvBlogError::VerificationWrong, {}},
        {"nobody to ask", false, {}, PvBlogError::VerificationWrong, {}},
    };
    qsizetype index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex lock;
        QList<TPvLkCaptchaRequireRec> asked;
        if (c.handler)
            manager->SetOnCaptchaRequired([&](TPvLkCaptchaRequireRec& rec) {
                std::lock_guard<std::mutex> g(lock);
                // The number of questions so far is the index of the next answer. A question too
                // many gets an empty text from value(), and the size check at the end reports it.
                const QString answer = c.answers.value(asked.size());
                // Stored before the record is filled in, so the checks below see the question as
                // it was asked.
                asked.append(rec);
                // Each way out uses a field of its own: Value asks for another picture, Cancelled
                // gives up, and CaptchaAnswer holds the code, which may be empty.
                if (answer == kNew)
                    rec.Value = PvBlogVerifyAnswer::NewPicture;
                else if (answer == kCancel)
                    rec.Cancelled = true;
                else
                    rec.CaptchaAnswer = answer;
            });
        else
            manager->SetOnCaptchaRequired({});
        const QString password = QStringLiteral("pw in place %1").arg(index);
        // Account 0 stands for an account not stored yet, which sends the question to
        // OnCaptchaRequired instead of the queue.
        const std::int32_t job = signIn(password, kCaptchaUser, 0);
        // The completion comes after the last question was answered, so the list of questions is
        // final when it is compared below.
        const TPvLkTaskGetBlogListCompleteRec done = reports.at(reports.blogLists, index++);
        EXPECT_EQ(done.TaskAction.TaskID, job);
        if (c.code == 0) {
            EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            // Guards the index in the next line.
            ASSERT_EQ(done.Blogs.size(), 1);
            EXPECT_EQ(done.Blogs[0].Name, QStringLiteral("Google Peer Blog"));
        } else {
            EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
            EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, c.code) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_TRUE(done.Blogs.isEmpty());
        }
        // Only typed codes reach the peer. Asking for a new picture, cancelling or leaving the
        // field empty sends nothing, so those cases expect no entry for that step.
        EXPECT_EQ(captchaAnswers(password), c.sent);
        std::lock_guard<std::mutex> g(lock);
        // One question for each prepared answer: an accepted, cancelled or empty answer is not
        // followed by another, while a wrong code or a wish for a new picture is.
        ASSERT_EQ(asked.size(), c.answers.size());
        for (qsizetype i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].User, kCaptchaUser);
            EXPECT_TRUE(asked[i].Password.isEmpty()) << "the question does not carry the password";
            EXPECT_EQ(asked[i].PictureFormat, QStringLiteral("png"));
            EXPECT_TRUE(asked[i].Picture.startsWith("\x89PNG"));
            if (i > 0)
                EXPECT_NE(asked[i].Picture, asked[i - 1].Picture) << "each question shows a picture fetched for it";
        }
    }
    // the queued path was never used
    EXPECT_EQ(reports.count(reports.required), 0);
    EXPECT_EQ(reports.count(reports.checked), 0);
}

// A deletion on the Google host that meets a captcha asks with the delete kind, and goes on once answered.
TEST_F(BlogVerification, ADeletionAsksWithTheDeleteKind)
{
    const QString password = QStringLiteral("pw delete");
    addBlogList(kCaptchaBlog, PvBlogApi::GData, kCaptchaUser, password, QStringLiteral("7001"),
                atom->baseUrl() + QStringLiteral("/feeds/default/blogs"));
    // Has the peer make one post directly and return its path, so that there is something to
    // delete without publishing first.
    const QJsonArray made = QJsonDocument::fromJson(blogtest::httpPost(atom->baseUrl() + QStringLiteral(
                                                                           "/control/seed?collection=/feeds/7001/posts/default&n=1")))
                                .object()
                                .value(QStringLiteral("paths"))
                                .toArray();
    ASSERT_EQ(made.size(), 1);
    const QString path = made[0].toString();
    // Records entry 10202 as published under that path, with status 10 as after a real publish.
    TPvLkBlogPostStateRec stored;
    stored.ArticleId = 10202;
    stored.BlogListId = kCaptchaBlog;
    stored.ServerPostId = path;
    stored.PostStatus = 10;
    TPvQjExecResultRec r;
    // Comes before the request is built, because the request takes the row's Id from this same
    // record.
    dbTask->BlogService()->SavePostState(stored, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    // Shows that the entry can be read now; without this, the empty answer after the deletion
    // would prove nothing.
    ASSERT_FALSE(blogtest::httpGet(atom->baseUrl() + QStringLiteral("/control/entry?path=") + path).isEmpty());

    TPvLkDeletePostRec request;
    // The number 902 is the task id that both the question and the completion must carry.
    request.Posts.append({10202, kCaptchaBlog, static_cast<std::int32_t>(stored.Id), 0, 902, 102});
    ASSERT_GT(manager->DeletePost(request), 0);
    const TPvLkBlogVerifyCodeRec asked = reports.at(reports.required, 0);
    EXPECT_EQ(asked.CodeKind, PvBlogVerifyKind::Delete);
    EXPECT_EQ(asked.TaskAction.TaskID, 902);
    EXPECT_EQ(asked.BlogListId, kCaptchaBlog);
    EXPECT_EQ(asked.PictureFormat, QStringLiteral("png"));
    // Once the code is accepted the waiting deletion goes on by itself; the test does not ask for
    // it again.
    ASSERT_TRUE(manager->AnswerVerificationCode(answerOf(asked.TaskAction, PvBlogVerifyAnswer::Answered, QStringLiteral("answer"))));
    const TPvLkDeletePostCompleteRec done = reports.at(reports.deleted, 0);
    EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(done.TaskAction.TaskID, 902);
    EXPECT_EQ(blogtest::httpGet(atom->baseUrl() + QStringLiteral("/control/entry?path=") + path), QByteArray()) << "the post is gone";
    // Exactly one code was sent, so the deletion signed in with the first answer and did not ask a
    // second time.
    EXPECT_EQ(captchaAnswers(password), QStringList{QStringLiteral("answer")});
}

} // namespace verifytest
