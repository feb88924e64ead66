// The verification-code window under the offscreen platform: the queue of codes with its count,
// answers, ignoring, wrapping, the close query, the modal single and required modes, and the blog
// service's verdicts on the codes, which reach the window on the main thread.
#include "common/TestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Exception.h"
#include "publishing/frmPvJDlgCaptchaAuthentication.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs the window without a user: message boxes are caught and answered by boxAnswer, and every
// answer the window hands out is collected in answers, so a test can follow a code from AddRequest
// to its outcome.
class CaptchaDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(pictureFile, "PNG"));
        // The message service is shared by the whole program, so the earlier one is kept and put
        // back in TearDown. The lambda reads boxAnswer at each call, which lets a test change the
        // reply between two closes.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return boxAnswer;
        });
        dialog.OnCaptchaAuthenticationAction = [this](const TPvJQeTaskVerificationCodeInfoRec& r) { answers << r; };
    }
    void TearDown() override { pv::setMessageService(previous); }

    // The number serves as task id and in the target name, so an answer or a label can be traced
    // back to its request.
    TPvJQeTaskVerificationCodeInfoRec request(int n, std::uint8_t stage) const
    {
        TPvJQeTaskVerificationCodeInfoRec r;
        r.TaskAction.TaskID = n;
        r.TargetName = QStringLiteral("Target %1").arg(n);
        r.Stage = stage;
        r.PictureFile = pictureFile;
        return r;
    }
    QList<int> answeredTasks() const
    {
        QList<int> ids;
        for (const auto& a : answers)
            ids << a.TaskAction.TaskID;
        return ids;
    }

    // The folder comes before pictureFile, whose initializer needs it. The dialog is last and so
    // destroyed first, while the lists its callback writes to still exist.
    QTemporaryDir folder;
    QString pictureFile = folder.filePath(QStringLiteral("code.png"));
    pv::MessageService previous;
    QStringList messages;
    int boxAnswer = kMrYes;
    QList<TPvJQeTaskVerificationCodeInfoRec> answers;
    TfrmPvJDlgCaptchaAuthentication dialog;
};

TEST_F(CaptchaDialog, QueuedCodesAreShownOneAtATimeAndEachAnswerLeavesTheQueue)
{
    dialog.AddRequest(request(1, 5));
    dialog.AddRequest(request(2, 2));
    dialog.AddRequest(request(3, 9));
    EXPECT_TRUE(dialog.isVisible());
    // The caption gives the number of queued codes, the label the position of the current one
    // among them. Adding more codes leaves the first one selected.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("3 Captcha Validation"));
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1/3"));
    EXPECT_EQ(dialog.TargetLabel()->text(), QStringLiteral("Target 1"));
    EXPECT_EQ(dialog.StageLabel()->text(), QStringLiteral("Signing In"));
    EXPECT_FALSE(dialog.Picture()->pixmap().isNull());
    EXPECT_TRUE(dialog.NextButton()->isEnabled());

    // only blanks: a hint, nothing sent
    dialog.AnswerEdit()->setText(QStringLiteral("   "));
    // Blanks count as no answer: the user gets a hint, and the code stays in the queue.
    dialog.OkButton()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please type the characters you see in the picture")});
    EXPECT_TRUE(answers.isEmpty());

    dialog.AnswerEdit()->setText(QStringLiteral("x7Kq"));
    dialog.OkButton()->click();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].TaskAction.TaskID, 1);
    EXPECT_EQ(answers[0].Answer, QStringLiteral("x7Kq"));
    // Kind 1 is a typed answer; a code that is ignored or cancelled is handed out with kind 0.
    EXPECT_EQ(answers[0].AnswerKind, 1);
    // The answered code leaves the queue and the next one takes its position, so the label stays
    // at 1 while the total drops from 3 to 2. The edit is emptied so that the old text is not sent
    // for the new picture.
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1/2"));
    EXPECT_EQ(dialog.StageLabel()->text(), QStringLiteral("Publishing Post"));
    EXPECT_TRUE(dialog.AnswerEdit()->text().isEmpty());

    // "&Next" on the last request wraps to the first
    dialog.NextButton()->click();
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("2/2"));
    EXPECT_EQ(dialog.StageLabel()->text(), QStringLiteral("Others"));
    dialog.NextButton()->click();
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1/2"));

    // closing with two unanswered: No keeps both, Yes answers both cancelled
    boxAnswer = kMrNo;
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetCount(), 2);
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("2 Captcha not validated yet.")));
    boxAnswer = kMrYes;
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.GetCount(), 0);
    // The first id is from the typed answer, the other two from closing, which cancels the codes
    // in queue order.
    EXPECT_EQ(answeredTasks(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(answers[1].AnswerKind, 0);
    EXPECT_EQ(answers[2].AnswerKind, 0);
}

TEST_F(CaptchaDialog, IgnoringTheOnlyCodeAnswersItCancelledAndClosesTheWindow)
{
    dialog.AddRequest(request(4, 6));
    EXPECT_FALSE(dialog.NextButton()->isEnabled());
    dialog.IgnoreButton()->click();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].AnswerKind, 0);
    EXPECT_TRUE(answers[0].Answer.isEmpty());
    // The window closes by itself once its last code is gone, and with nothing unanswered it has
    // no reason to ask.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << "no close query for an empty queue";
}

TEST_F(CaptchaDialog, SingleModeReturnsTheTypedTextOnOKAndNothingOnCancel)
{
    struct Case {
        const char* name;
        bool ok;
        std::uint8_t result;
    };
    for (const Case& c : {Case{"ok", true, 1}, Case{"cancel", false, 0}}) {
        SCOPED_TRACE(c.name);
        TfrmPvJDlgCaptchaAuthentication single;
        // ExecuteSingle blocks until the window ends, so the input is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, &single, [&] {
            single.AnswerEdit()->setText(QStringLiteral("abc"));
            // The Enter key in the edit must work like OK, so its signal is raised here instead of
            // clicking the button.
            if (c.ok)
                emit single.AnswerEdit()->returnPressed();
            else
                single.reject();
        });
        QString answer;
        EXPECT_EQ(single.ExecuteSingle(pictureFile, 0, answer, 0), c.result);
        // After a cancel the caller's string stays empty even though "abc" had been typed.
        EXPECT_EQ(answer, c.ok ? QStringLiteral("abc") : QString());
        EXPECT_EQ(single.windowTitle(), QStringLiteral("Captcha Validation"));
    }
}


// Makes a PNG of a single colour in memory. PNG is lossless, so a test can tell which picture is
// shown by looking at one pixel.
QByteArray captchaPng(Qt::GlobalColor colour)
{
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A modal run that the test drives: its steps run inside the dialog's loop; a late guard ends a run
// that the steps did not end.
template <class Run>
int runCaptchaModal(QDialog& dialog, std::function<void()> steps, Run&& run)
{
    // The steps are queued before run() is called, because run() returns only after the dialog has
    // ended.
    QTimer::singleShot(0, &dialog, steps);
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends a stuck dialog with -1, a result no test expects, so the test fails instead
    // of hanging. The timer is local and dies when run() returns, so it cannot fire into a later
    // dialog.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(30000);
    return run();
}

TEST_F(CaptchaDialog, EachStageShowsItsTextAndTheBlogOrPhotoIcon)
{
    // Stages 1 to 4 belong to the blog and 5 to 7 to photos, so signing in has the same text twice
    // with different icons. Stages 8 and 9 stand for values outside these groups and fall back on
    // "Others" with the blog icon.
    struct Case {
        std::uint8_t stage;
        const char* text;
        int icon;
    } cases[] = {
        {1, "Signing In", 0},    {2, "Publishing Post", 0}, {3, "Deleting Post", 0}, {4, "Others", 0}, {5, "Signing In", 1},
        {6, "Sharing Photo", 1}, {7, "Deleting Photo", 1},  {8, "Others", 0},        {9, "Others", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stage));
        dialog.AddRequest(request(c.stage, c.stage));
        // A new request goes to the end of the queue without being selected, so the test steps
        // forward until the current one is the last.
        while (dialog.CurrentIndex() != dialog.GetCount() - 1)
            dialog.SelectNext();
        EXPECT_EQ(dialog.StageLabel()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.StageIconIndex(), c.icon);
        EXPECT_EQ(dialog.TargetLabel()->text(), QStringLiteral("Target %1").arg(c.stage));
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("9 Captcha Validation"));
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("9/9"));
    // "Stay on top" puts the window above the others and takes it back
    dialog.StayOnTopBox()->setChecked(true);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags change, so the dialog has to be shown again after
    // the switch.
    EXPECT_TRUE(dialog.isVisible());
    dialog.StayOnTopBox()->setChecked(false);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Tests the queue alone, without a window. It speaks through callbacks, which are written down as
// text so that their order and numbers can be compared.
TEST(CaptchaQueue, SelectionWrapsAndEveryChangeIsReported)
{
    TPvJVerificationCodeList list;
    QStringList events;
    list.OnItemAdded = [&](int index, int count) { events << QStringLiteral("added %1 %2").arg(index).arg(count); };
    list.OnItemRemoved = [&](int index, int count) { events << QStringLiteral("removed %1 %2").arg(index).arg(count); };
    list.OnCurrentChanged = [&](int index, int count, const TPvJVerificationCodeItem& item) {
        events << QStringLiteral("current %1 %2 task %3").arg(index).arg(count).arg(item.Request.TaskAction.TaskID);
    };
    const auto add = [&](int task) {
        TPvJQeTaskVerificationCodeInfoRec r;
        r.TaskAction.TaskID = task;
        return list.Add(std::make_unique<TPvJVerificationCodeItem>(r));
    };
    list.SelectFirst(); // an empty queue selects nothing
    EXPECT_EQ(list.CurrentIndex(), -1);
    // Add returns the place of the new item, and the first item added becomes the current one,
    // which is where the steps below start.
    EXPECT_EQ(add(10), 0);
    EXPECT_EQ(add(11), 1);
    EXPECT_EQ(add(12), 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.IndexOfTask(12), 2);
    EXPECT_EQ(list.IndexOfTask(99), -1);
    events.clear();

    // Each step starts where the one before ended, so their order must be kept: from 0 the
    // selection goes to 2, 0, 2, 1 and 0, and the last step leaves it there.
    struct Step {
        const char* name;
        std::function<void()> act;
        int current;
    } steps[] = {
        {"prior before the first is the last", [&] { list.SelectPrior(); }, 2},
        {"next after the last is the first", [&] { list.SelectNext(); }, 0},
        {"last", [&] { list.SelectLast(); }, 2},
        {"prior", [&] { list.SelectPrior(); }, 1},
        {"first", [&] { list.SelectFirst(); }, 0},
        {"outside the queue: nothing", [&] { list.Select(7); }, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(list.CurrentIndex(), s.current);
    }
    // Five of the six steps move the selection, and each raises one event.
    EXPECT_EQ(events.size(), 5) << "a select outside the queue raises nothing";

    // removing the last one selects the one now last
    list.SelectLast();
    events.clear();
    list.RemoveCurrent();
    // The new selection is reported before the removal. Both events give index 1, the item now
    // current, and not the vacated place 2, and both already count two items.
    EXPECT_EQ(events, (QStringList{QStringLiteral("current 1 2 task 11"), QStringLiteral("removed 1 2")}));

    // a cancel nobody hears is refused and keeps the queue; with a listener each goes cancelled
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the text and throws again, because EXPECT_THROW can only
                // check the type and needs to see the exception.
                list.CancelAll();
            } catch (const pv::Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("OnVerificationCodeListCancelVerification not assigned!"));
                throw;
            }
        },
        pv::Exception);
    EXPECT_EQ(list.GetCount(), 2);
    QList<TPvJQeTaskVerificationCodeInfoRec> cancelled;
    list.OnCancelRequest = [&](const TPvJQeTaskVerificationCodeInfoRec& r) { cancelled << r; };
    list.CancelAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.CurrentIndex(), -1);
    // With a listener, the items are handed over from the front, 10 before 11, each with kind 0,
    // and the queue ends empty with no selection.
    ASSERT_EQ(cancelled.size(), 2);
    EXPECT_EQ(cancelled[0].TaskAction.TaskID, 10);
    EXPECT_EQ(cancelled[1].TaskAction.TaskID, 11);
    EXPECT_EQ(cancelled[0].AnswerKind, 0);
}

TEST_F(CaptchaDialog, AnAnswerNobodyTakesIsReportedAndTheCodeStays)
{
    // Without a receiver the typed answer would be lost, so the failure is shown as a message and
    // the code is kept for another try.
    dialog.OnCaptchaAuthenticationAction = nullptr;
    dialog.AddRequest(request(1, 2));
    dialog.AnswerEdit()->setText(QStringLiteral("abc"));
    dialog.OkButton()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("OnCaptchaAuthenticationAction not assigned!")});
    EXPECT_EQ(dialog.GetCount(), 1);
    EXPECT_TRUE(dialog.isVisible());
    // nor can it be closed cancelling it: the window stays with its code
    messages.clear();
    dialog.close();
    // boxAnswer is Yes by default, so the query is accepted and the cancelling is tried; it fails
    // for want of a receiver, and the close is given up.
    EXPECT_EQ(messages.size(), 2) << "the close query, then the failure";
    EXPECT_EQ(messages.value(1), QStringLiteral("OnCaptchaAuthenticationAction not assigned!"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetCount(), 1);
}

TEST_F(CaptchaDialog, RequiredModeEndsWithTheTypedTextOnOK)
{
    struct Case {
        const char* name;
        QByteArray picture;
        QStringList typed; // each followed by OK; empty: Cancel
        int result;
        QString answer;
        int hints; // "Please type ..." shown
        bool shown;
    } cases[] = {
        {"typed", captchaPng(Qt::red), {QStringLiteral("k3y")}, QDialog::Accepted, QStringLiteral("k3y"), 0, true},
        {"blank, then typed", captchaPng(Qt::red), {QStringLiteral("  "), QStringLiteral("two")}, QDialog::Accepted, QStringLiteral("two"), 1, true},
        {"cancelled", captchaPng(Qt::red), {}, QDialog::Rejected, QString(), 0, true},
        {"no picture", QByteArray("not a picture"), {QStringLiteral("x")}, QDialog::Rejected, QString(), 0, false},
    };
    // Each case gets its own window, since the record, the typed text and the result belong to one
    // run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TfrmPvJDlgCaptchaAuthentication required;
        TPvLkCaptchaRequireRec record;
        record.User = QStringLiteral("someone@example.org");
        record.Picture = c.picture;
        required.SetRequiredRecord(record);
        bool shown = false;
        bool pictureShown = false;
        const int result = runCaptchaModal(
            required,
            [&] {
                shown = required.isVisible();
                pictureShown = !required.Picture()->pixmap().isNull();
                // A blank text only brings the hint and leaves the dialog open, so the next text
                // is typed into the same run. With "  " and "two" that gives one hint and then
                // Accepted.
                for (const QString& text : c.typed) {
                    required.AnswerEdit()->setText(text);
                    required.OkButton()->click();
                }
                if (c.typed.isEmpty())
                    required.CloseButton()->click();
            },
            [&] { return required.ExecuteRequired(); });
        EXPECT_EQ(result, c.result);
        // Bytes that are no picture end the run as Rejected with the window never seen, so both
        // flags keep their false. The queued steps are tied to the dialog and go away with it.
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(pictureShown, c.shown);
        QString answer;
        required.GetAnswerText(answer);
        // The text is compared only for an accepted run; after a cancel nothing is expected of it.
        if (c.result == QDialog::Accepted)
            EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(messages.count(QStringLiteral("Please type the characters you see in the picture")), c.hints);
        EXPECT_EQ(messages.size(), c.hints) << "nothing raised";
        EXPECT_FALSE(required.isVisible());
    }
}

// An answered code is remembered until its verdict comes, even though the window has closed and
// its queue is empty. A refused one returns to the queue, an accepted one does not.
TEST_F(CaptchaDialog, TheServicesVerdictFromAWorkerIsHandledOnTheMainThread)
{
    // two blog codes and a photo code answered; the service refuses the first, takes the second
    TPvJQeTaskVerificationCodeInfoRec photo = request(3, 5);
    photo.PhotoService = true;
    dialog.AddRequest(request(1, 2));
    dialog.AddRequest(request(2, 2));
    dialog.AddRequest(photo);
    for (const char* text : {"one", "two", "three"}) {
        dialog.AnswerEdit()->setText(QString::fromLatin1(text));
        dialog.OkButton()->click();
    }
    ASSERT_EQ(answeredTasks(), (QList<int>{1, 2, 3}));
    EXPECT_FALSE(dialog.isVisible());

    // Result is 1 in both kinds of verdict; the picture makes the difference. A picture means the
    // answer was refused and must be given again for the new image, an empty one means it was
    // taken.
    const auto verdict = [](int task, const QByteArray& picture) {
        TPvLkVerificationCheckedRec r;
        r.TaskAction.TaskID = task;
        r.Result = 1;
        r.Picture = picture;
        return r;
    };
    const QByteArray fresh = captchaPng(Qt::green);
    // as the blog manager reports: on its worker
    std::thread worker([&] {
        // The refusal of task 1 comes last, after an acceptance and a photo verdict that must both
        // change nothing.
        TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(2, QByteArray()));
        TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(3, captchaPng(Qt::yellow)));
        TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(1, fresh));
    });
    // The worker has finished by now, so a count of 0 shows that the verdicts are only queued and
    // that no widget was touched from the worker's thread.
    worker.join();
    EXPECT_EQ(dialog.GetCount(), 0) << "nothing happens before the main thread runs it";
    ASSERT_TRUE(pvtest::pumpUntil([&] { return dialog.GetCount() == 1; }));
    // Lets further queued events run after the count reached 1, so that a second code coming back
    // by mistake would be seen.
    QCoreApplication::processEvents();
    // only the refused code comes back, with the new picture; the photo service gives no verdicts
    EXPECT_EQ(dialog.GetCount(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.TargetLabel()->text(), QStringLiteral("Target 1"));
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1/1"));
    EXPECT_EQ(dialog.Picture()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.AnswerEdit()->setText(QStringLiteral("again"));
    dialog.OkButton()->click();
    // The repeated answer goes out under the old task id 1, as the fourth in the list.
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[3].TaskAction.TaskID, 1);
    EXPECT_EQ(answers[3].Answer, QStringLiteral("again"));
    EXPECT_EQ(answers[3].AnswerKind, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CaptchaDialog, ARefusedOneCodeAnswerIsAskedAgainInAWindowOfItsOwnAndAnAcceptedOneIsForgotten)
{
    const auto verdict = [](int task, const QByteArray& picture) {
        TPvLkVerificationCheckedRec r;
        r.TaskAction.TaskID = task;
        r.Result = 1;
        r.Picture = picture;
        return r;
    };
    TfrmPvJDlgCaptchaAuthentication one;
    one.SetSingleCaption(QStringLiteral("Verification Code"));
    one.OnCaptchaAuthenticationAction = [this](const TPvJQeTaskVerificationCodeInfoRec& r) { answers << r; };
    TPvJQeTaskVerificationCodeInfoRec photo = request(3, 0);
    photo.PhotoService = true;
    // AwaitVerdict registers answers as given without a window being shown, one for the blog and
    // one for the photo service.
    one.AwaitVerdict(request(1, 0));
    one.AwaitVerdict(photo);

    // the other one-code windows, answered in turn ("again", then Cancel); the one window answers last
    QStringList captions;
    QList<QColor> colours;
    // The modal windows are nested, one loop inside another, so a repeating timer looks for
    // whichever is active and answers it. A window not yet visible is left for the next tick.
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* modal = dynamic_cast<TfrmPvJDlgCaptchaAuthentication*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        if (modal != &one) {
            captions << modal->windowTitle();
            colours << modal->Picture()->pixmap().toImage().pixelColor(0, 0);
            // Only the first extra window gets a real answer. A second one would be cancelled so
            // that the test ends, and its caption would make the check below fail.
            if (captions.size() == 1) {
                modal->AnswerEdit()->setText(QStringLiteral("again"));
                modal->DialogOkButton()->click();
            } else {
                modal->CloseButton()->click();
            }
        } else if (!answers.isEmpty()) {
            one.AnswerEdit()->setText(QStringLiteral("two"));
            one.DialogOkButton()->click();
        }
    });
    answerer.start();

    // the verdicts come while the window asks another task's code
    QString answer;
    const int result = runCaptchaModal(
        one,
        [&] {
            // The worker is joined on the main thread from within the dialog's loop. This works
            // because delivering only queues the verdict; if it waited for the main thread, the
            // join would never return.
            std::thread([&] {
                TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(3, captchaPng(Qt::yellow)));
                TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(1, captchaPng(Qt::green)));
            }).join();
        },
        [&] { return one.ExecuteSingle(pictureFile, 0, answer, 0); });
    EXPECT_EQ(result, 1);
    // The running window keeps its own picture and answer, so "two" is returned here while "again"
    // goes out through the callback for task 1.
    EXPECT_EQ(answer, QStringLiteral("two"));
    EXPECT_EQ(captions, QStringList{QStringLiteral("Verification Code")}) << "the photo service gives no verdicts";
    EXPECT_EQ(colours, QList<QColor>{QColor(Qt::green)});
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].TaskAction.TaskID, 1);
    EXPECT_EQ(answers[0].Answer, QStringLiteral("again"));
    EXPECT_EQ(answers[0].AnswerKind, 1);

    // taken: a later refusal of that task asks nothing
    std::thread([&] {
        // The empty picture accepts the repeated answer and drops task 1 from the remembered ones,
        // so the blue refusal right after it finds nothing to ask again.
        TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(1, QByteArray()));
        TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(verdict(1, captchaPng(Qt::blue)));
    }).join();
    QCoreApplication::processEvents();
    // The answering timer is still running, so a window opened by the late refusal would have been
    // noted in captions.
    EXPECT_EQ(captions.size(), 1);
    EXPECT_EQ(answers.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

// In required mode the verdicts act on the open window itself: a refusal swaps the picture, an
// acceptance ends the run as if OK had been clicked, with no text typed.
TEST_F(CaptchaDialog, ARunningRequiredModeShowsANewPictureAndEndsWithOKWhenTheCodeIsTaken)
{
    TfrmPvJDlgCaptchaAuthentication required;
    TPvLkCaptchaRequireRec record;
    record.Picture = captchaPng(Qt::red);
    required.SetRequiredRecord(record);
    const int result = runCaptchaModal(
        required,
        [&] {
            std::thread([] {
                // Both verdicts have the same task id and are sent in order, the refusal with a
                // blue picture and then the acceptance without one.
                TPvLkVerificationCheckedRec refused;
                refused.TaskAction.TaskID = 77;
                refused.Result = 1;
                refused.Picture = captchaPng(Qt::blue);
                TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(refused);
                TPvLkVerificationCheckedRec taken;
                taken.TaskAction.TaskID = 77;
                taken.Result = 1;
                TfrmPvJDlgCaptchaAuthentication::DeliverVerificationCodeChecked(taken);
            }).join();
        },
        [&] { return required.ExecuteRequired(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(required.RequiredRecord().Success);
    // The record began with a red picture, so blue shows that the refusal was handled before the
    // acceptance closed the window.
    EXPECT_EQ(required.Picture()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
