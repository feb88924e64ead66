// The verification-code window under the offscreen platform: the queue of codes with its count,
// answers, ignoring, wrapping, the close query, and the modal single mode.
#include "core/ui/PvJLibDlg.h"
#include "publishing/frmPvJDlgCaptchaAuthentication.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CaptchaDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(pictureFile, "PNG"));
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return boxAnswer;
        });
        dialog.OnCaptchaAuthenticationAction = [this](const TPvJQeTaskVerificationCodeInfoRec& r) { answers << r; };
    }
    void TearDown() override { pv::setMessageService(previous); }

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
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("3 Captcha Validation"));
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1/3"));
    EXPECT_EQ(dialog.TargetLabel()->text(), QStringLiteral("Target 1"));
    EXPECT_EQ(dialog.StageLabel()->text(), QStringLiteral("Signing In"));
    EXPECT_FALSE(dialog.Picture()->pixmap().isNull());
    EXPECT_TRUE(dialog.NextButton()->isEnabled());

    // only blanks: a hint, nothing sent
    dialog.AnswerEdit()->setText(QStringLiteral("   "));
    dialog.OkButton()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please type the characters you see in the picture")});
    EXPECT_TRUE(answers.isEmpty());

    dialog.AnswerEdit()->setText(QStringLiteral("x7Kq"));
    dialog.OkButton()->click();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].TaskAction.TaskID, 1);
    EXPECT_EQ(answers[0].Answer, QStringLiteral("x7Kq"));
    EXPECT_EQ(answers[0].AnswerKind, 1);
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
        QTimer::singleShot(0, &single, [&] {
            single.AnswerEdit()->setText(QStringLiteral("abc"));
            if (c.ok)
                emit single.AnswerEdit()->returnPressed();
            else
                single.reject();
        });
        QString answer;
        EXPECT_EQ(single.ExecuteSingle(pictureFile, 0, answer, 0), c.result);
        EXPECT_EQ(answer, c.ok ? QStringLiteral("abc") : QString());
        EXPECT_EQ(single.windowTitle(), QStringLiteral("Captcha Validation"));
    }
}

} // namespace
