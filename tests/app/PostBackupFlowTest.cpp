// "Backup" as the user meets it: the program started in this process on a real database, a real blog
// (WordPress on 127.0.0.1) holding posts, pages and comments, offscreen windows, boxes answered
// through the program's message service. The main window's command opens "Post Backup"; the backups
// bring the blog's posts, pages and comments in (statistics as the blog holds them), skip them the
// second time with their texts, stop midway when cancelled, and say "Not Supported" where an
// interface lists no pages. What the blog holds is read through python's own XML-RPC client.
#include "PeerProgramSuite.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "main_window/dmMainFunction.h"
#include "peers/BlogPeerAccount.h"
#include "publishing/dmImportPostWizard.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardImportPost.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Runs the import wizard from the main window's command against a live blog and compares its
// result page with the blog's own counts and with the database. The same blog is stored under two
// accounts with different interfaces, and filled with posts, pages and comments once for the
// suite. Backup opens the wizard and steers it from a timer, because the command blocks until the
// wizard ends; it returns a PbRun that the tests check. Tests share the blog and the database, so
// items added or saved by one are seen by the next.
constexpr std::int32_t kPbBlog = 8501;      // the blog through its WordPress interface
constexpr std::int32_t kPbMwBlog = 8502;    // the same blog through the MetaWeblog interface: no pages
constexpr std::int32_t kPbAccount = 8601;
constexpr std::int32_t kPbMwAccount = 8602;

// What one wizard run saw on its result page.
struct PbRun {
    bool opened = false;
    bool reachedResult = false;
    bool cancelled = false;
    // Read directly after the cancel click, while the wizard is still on its progress page.
    QString cancelText;
    QStringList statistics; // "kind|blog|total|saved|skipped|failed"
    QStringList failed;     // "title|blog|reason"
};

// Turns each row of a result model into one string with bars between the cells, so that whole rows
// can be compared. Four posts all saved give "0|Peer blog|4|4|0|0".
QStringList pbRows(const QAbstractItemModel* model, bool statistics)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!statistics && c == 2)
                continue; // the hidden date
            // In the statistics the first column is read from the user role, which holds the
            // number of the kind: 0 for posts, 1 for pages, 2 for comments. The other cells are
            // taken as displayed.
            cells << (statistics && c == 0 ? model->data(model->index(r, c), Qt::UserRole).toString() : model->data(model->index(r, c)).toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class PostBackupFlow : public pvtest::PeerProgramSuite<PostBackupFlow> {
protected:
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        // the blog under two accounts, as the account wizard keeps them: one through WordPress's own
        // interface, one through MetaWeblog (which lists no pages)
        const struct {
            // Each row gets its own host, account and blog id, so the two interfaces do not share
            // stored items although they reach the same blog.
            std::int32_t host, api, account, blog;
            const char* name;
        } lists[] = {{2, PvBlogApi::WordPress, kPbAccount, kPbBlog, "Peer blog"}, {3, PvBlogApi::MetaWeblog, kPbMwAccount, kPbMwBlog, "Peer weblog"}};
        for (const auto& l : lists) {
            pvtest::PeerAccountRec account;
            account.Host = l.host;
            account.HostApi = l.api;
            account.Account = l.account;
            account.Blog = l.blog;
            account.HostName = QString::fromLatin1(l.name) + QStringLiteral(" host");
            account.AccountName = QString::fromLatin1(l.name) + QStringLiteral(" account");
            account.BlogName = QString::fromLatin1(l.name);
            // Set for the MetaWeblog blog too, so the backup does try its pages and the refusal
            // comes from the interface.
            account.SupportsPages = true;
            pvtest::StorePeerAccount(database->path(), *peer, dmQessikDB->Passkey, account);
        }
        // Loaded after both accounts are stored, so the session starts with them. The flag started
        // is set separately at the end, once the blog has been filled.
        pvtest::LoadSession();
        // the blog: three posts with comments, two pages
        QStringList posts;
        for (const char* title : {"Harbour walk", "Market day", "Night train"}) {
            QJsonObject post;
            post.insert(QStringLiteral("title"), QString::fromLatin1(title));
            post.insert(QStringLiteral("description"), QStringLiteral("<p>%1 by the water</p>").arg(QString::fromLatin1(title)));
            // The new post's id is kept in the order of creation, because the comments below
            // address their posts by position in this list.
            posts << pvtest::BlogPeerCall(*peer, QStringLiteral("metaWeblog.newPost"), {1, peer->user(), peer->password(), post, true}).toString();
        }
        for (const char* title : {"About us", "Contact"}) {
            QJsonObject page;
            page.insert(QStringLiteral("title"), QString::fromLatin1(title));
            page.insert(QStringLiteral("description"), QStringLiteral("<p>%1</p>").arg(QString::fromLatin1(title)));
            pvtest::BlogPeerCall(*peer, QStringLiteral("wp.newPage"), {1, peer->user(), peer->password(), page, true});
        }
        // The numbers are positions in posts: two comments go to "Harbour walk" at 0 and one to
        // "Night train" at 2, which makes the three comments the first test asks for at least.
        for (const auto& [post, text] : {std::pair{0, "Lovely harbour"}, std::pair{0, "Which harbour?"}, std::pair{2, "Sleeper or seat?"}}) {
            QJsonObject comment;
            comment.insert(QStringLiteral("content"), QString::fromLatin1(text));
            pvtest::BlogPeerCall(*peer, QStringLiteral("wp.newComment"), {1, peer->user(), peer->password(), posts.value(post).toInt(), comment});
        }
        started = true;
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        // The backup goes on past a box only when it is answered; here the first button is taken
        // at once and the text kept for the tests.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        // A finished wizard may still be waiting for its deletion. It is destroyed before the
        // message service that refers to this fixture is replaced.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pv::setMessageService(previousMessages);
    }

    // Runs "Backup" from the main window's command: ticks the blogs, sets the options, backs up, and
    // (cancelAfter >= 0) cancels once that many items are done; reads the result page and finishes.
    PbRun Backup(const QList<std::int32_t>& blogs, const std::function<void(TfrmPvJWizardImportPost*)>& options, int cancelAfter = -1)
    {
        PbRun run;
        QTimer driver;
        driver.setInterval(20);
        // Each tick looks at the page now showing and does that page's one step, so the steps
        // follow the wizard's pace without fixed waits. Ticks that find no visible import wizard,
        // for instance because another modal window is in front, do nothing.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* wizard = qobject_cast<TfrmPvJWizardImportPost*>(QApplication::activeModalWidget());
            if (!wizard || !wizard->isVisible())
                return;
            run.opened = true;
            switch (wizard->GetActivePageIndex()) {
            case TfrmPvJWizardImportPost::pgBlogs: {
                TPvLkSelectedBlogListInfoArray lists;
                for (std::int32_t id : blogs) {
                    TPvLkSelectedBlogListInfoRec rec;
                    rec.Id = id;
                    lists.push_back(rec);
                }
                // Cleared first so that exactly the given blogs are ticked, whatever the wizard
                // had preselected.
                wizard->framBlogTree->UncheckAll(0);
                wizard->framBlogTree->SetSelection(lists);
                wizard->btnNext->click();
                break;
            }
            case TfrmPvJWizardImportPost::pgOptions:
                // The caller's options must be set before Next is clicked, as the following page
                // already runs the backup.
                options(wizard);
                wizard->btnNext->click();
                break;
            case TfrmPvJWizardImportPost::pgProgress:
                // Several items may finish between two ticks, so the counter is compared with "at
                // least". The flag keeps later ticks from clicking again while the wizard is still
                // winding down; the default of -1 never cancels.
                if (cancelAfter >= 0 && !run.cancelled && wizard->ItemCounter >= cancelAfter) {
                    run.cancelled = true;
                    wizard->btnClose->click();
                    run.cancelText = wizard->lblMainText->text();
                }
                break;
            case TfrmPvJWizardImportPost::pgResult:
                run.reachedResult = true;
                // Both tables are copied before Finish is clicked, since the models belong to the
                // wizard's module and the run ends with that click.
                run.statistics = pbRows(wizard->Module()->ResultModel(), true);
                run.failed = pbRows(wizard->Module()->FailedModel(), false);
                wizard->btnNext->click(); // "&Finish"
                break;
            default: break;
            }
        });
        driver.start();
        // the modal run ends when the wizard does (bounded: a stuck wizard fails the test)
        QTimer::singleShot(300000, [] {
            if (auto* wizard = qobject_cast<TfrmPvJWizardImportPost*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the wizard did not end";
                wizard->CloseWithCancel();
            }
        });
        // Blocks until the wizard has closed; by then the driver has filled run.
        dmMainFunction->acImportBlog->trigger();
        // Stopped before run is returned, since the driver's function refers to the locals of this
        // call.
        driver.stop();
        return run;
    }
    static int Count(const QString& method, const QJsonArray& args)
    {
        // An answer that is not a list gives -1, so a failed call cannot pass for an empty blog
        // and fails the tests' minimum checks.
        const QJsonValue v = pvtest::BlogPeerCall(*peer, method, args);
        return v.isArray() ? int(v.toArray().size()) : -1;
    }
    // The 1000 is the most posts the blog may return. It has to stay above what the suite creates,
    // or the count would be cut off and disagree with the backup.
    static int PeerPosts() { return Count(QStringLiteral("metaWeblog.getRecentPosts"), {1, peer->user(), peer->password(), 1000}); }
    static int PeerPages() { return Count(QStringLiteral("wp.getPages"), {1, peer->user(), peer->password(), 1000}); }
    static int PeerComments()
    {
        QJsonObject filter;
        // The limit is given explicitly because WordPress returns only a small number of comments
        // by default.
        filter.insert(QStringLiteral("number"), 1000);
        return Count(QStringLiteral("wp.getComments"), {1, peer->user(), peer->password(), filter});
    }
    // Meant for queries with a single number as their result; without a row the result is 0.
    static int Stored(const QString& sql) { return pvtest::queryRowsOfFile(database->path(), sql).value(0).trimmed().toInt(); }

    pv::MessageService previousMessages;
    QStringList messages;
};

TEST_F(PostBackupFlow, BackupBringsTheBlogInThenSkipsWhatIsThereAndSaysWhy)
{
    ASSERT_TRUE(dmMainFunction->acImportBlog->isEnabled());
    // The blog is asked for its counts because it may hold content of its own beside the seeded
    // items. The minimum checks below make sure that the seeding worked and that no call returned
    // -1.
    const int posts = PeerPosts();
    const int pages = PeerPages();
    const int comments = PeerComments();
    ASSERT_GE(posts, 3);
    ASSERT_GE(pages, 2);
    ASSERT_GE(comments, 3);

    // This first run expects none of the blog's items in the database. The test must therefore run
    // before the cancel test, which saves posts for the same blog.
    const PbRun first = Backup({kPbBlog}, [](TfrmPvJWizardImportPost*) {});
    ASSERT_TRUE(first.opened);
    ASSERT_TRUE(first.reachedResult);
    // The count is inserted twice, as total and as saved; skipped and failed stay 0. With 3 pages
    // the second row reads "1|Peer blog|3|3|0|0".
    EXPECT_EQ(first.statistics, (QStringList{QStringLiteral("0|Peer blog|%1|%1|0|0").arg(posts), QStringLiteral("1|Peer blog|%1|%1|0|0").arg(pages),
                                             QStringLiteral("2|Peer blog|%1|%1|0|0").arg(comments)}));
    EXPECT_TRUE(first.failed.isEmpty()) << first.failed.join('\n').toStdString();
    // what the statistics say is in the database
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJBL_ID = %1 and PQZJPP_TYPE = 0").arg(kPbBlog)), posts);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJBL_ID = %1 and PQZJPP_TYPE = 1").arg(kPbBlog)), pages);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = %1").arg(kPbBlog)), comments);
    // A single match on the title, joined through the post's property row, shows that the article
    // itself was stored and linked to the blog, and stored once.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from PV_QZJ_ARTICLE a join PV_QZJ_POST_PROPERTY p on p.PQZJPP_PQZJAR_ID = a.PQZJAR_ID "
                                    "where p.PQZJPP_PQZJBL_ID = %1 and a.PQZJAR_ARTICLE_TITLE = 'Night train'")
                         .arg(kPbBlog)),
              1);

    // again: every item is there already, and each is listed with its reason
    const PbRun second = Backup({kPbBlog}, [](TfrmPvJWizardImportPost*) {});
    ASSERT_TRUE(second.reachedResult);
    // Now the count stands for total and skipped, and nothing is saved.
    EXPECT_EQ(second.statistics, (QStringList{QStringLiteral("0|Peer blog|%1|0|%1|0").arg(posts), QStringLiteral("1|Peer blog|%1|0|%1|0").arg(pages),
                                              QStringLiteral("2|Peer blog|%1|0|%1|0").arg(comments)}));
    const QString present = QStringLiteral("This %1 is skipped because it has already existed in the database.");
    EXPECT_TRUE(second.failed.contains(QStringLiteral("Night train|Peer blog|") + present.arg("post"))) << second.failed.join('\n').toStdString();
    EXPECT_TRUE(second.failed.contains(QStringLiteral("Contact|Peer blog|") + present.arg("page"))) << second.failed.join('\n').toStdString();
    // The comments' titles are not known here, so their rows are counted by the reason they
    // contain.
    EXPECT_EQ(second.failed.filter(present.arg("comment")).size(), comments);
    // The sum leaves no room for further rows: one for each skipped item and none for anything
    // else.
    EXPECT_EQ(second.failed.size(), posts + pages + comments);
    // The number of stored posts and pages has not grown, so skipping left no duplicates behind.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJBL_ID = %1").arg(kPbBlog)), posts + pages);
}

TEST_F(PostBackupFlow, AnInterfaceWithoutPagesSaysNotSupported)
{
    // With posts and comments skipped, pages are the one kind left, which is why the statistics
    // are expected to have a single row.
    const PbRun run = Backup({kPbMwBlog}, [](TfrmPvJWizardImportPost* w) {
        w->rbPostSkip->setChecked(true);
        w->rbCommentSkip->setChecked(true);
    });
    ASSERT_TRUE(run.reachedResult);
    EXPECT_EQ(run.statistics, QStringList{"1|Peer weblog|Not Supported|-|-|-"});
    // the blog's failure was shown, the backup went on to its end
    EXPECT_TRUE(messages.contains(QStringLiteral("This service is not supported by server."))) << messages.join('\n').toStdString();
}

TEST_F(PostBackupFlow, CancelMidwayReachesTheResultWithWhatWasDone)
{
    // enough posts that the cancel lands midway
    QJsonArray calls;
    // Each entry is one newPost call in the form system.multicall takes, a method name with its
    // parameters, so the 40 posts travel in one request.
    for (int i = 0; i < 40; ++i) {
        QJsonObject post;
        post.insert(QStringLiteral("title"), QStringLiteral("Filler %1").arg(i));
        post.insert(QStringLiteral("description"), QStringLiteral("<p>Filler</p>"));
        QJsonObject call;
        call.insert(QStringLiteral("methodName"), QStringLiteral("metaWeblog.newPost"));
        call.insert(QStringLiteral("params"), QJsonArray{1, peer->user(), peer->password(), post, true});
        calls.append(call);
    }
    // The list of calls is itself the single parameter of system.multicall, hence the extra pair
    // of braces around it.
    pvtest::BlogPeerCall(*peer, QStringLiteral("system.multicall"), {calls});
    // Counted after the filler posts were added, so the total on the result page can be compared
    // with it.
    const int posts = PeerPosts();
    ASSERT_GE(posts, 40);
    const PbRun run = Backup(
        {kPbBlog},
        [](TfrmPvJWizardImportPost* w) {
            // Posts stored by an earlier test would be skipped by default and leave the saved
            // column low. Overwriting makes them count as saved, which the check on that column
            // needs.
            w->rbRepeatedOverwrite->setChecked(true);
        },
        2);
    ASSERT_TRUE(run.cancelled);
    EXPECT_EQ(run.cancelText, QStringLiteral("Canceling task..."));
    ASSERT_TRUE(run.reachedResult);
    // All three kinds keep their row after a cancel. A kind that was not started shows the same
    // "Not Supported" text as one the interface lacks.
    ASSERT_EQ(run.statistics.size(), 3);
    const QStringList postRow = run.statistics[0].split('|');
    EXPECT_EQ(postRow.value(2), QString::number(posts));
    const int saved = postRow.value(3).toInt();
    // The cancel comes once the item counter has reached 2, so at least two posts are saved; more
    // may finish before the task stops. With 45 posts, any value from 2 to 44 passes.
    EXPECT_GE(saved, 2);
    EXPECT_LT(saved, posts);
    // the kinds the cancel kept from starting were never reported
    EXPECT_EQ(run.statistics[1], QStringLiteral("1|Peer blog|Not Supported|-|-|-"));
    EXPECT_EQ(run.statistics[2], QStringLiteral("2|Peer blog|Not Supported|-|-|-"));
}

} // namespace
