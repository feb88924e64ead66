/*
 * Runs the delete confirmation and the web sign-in as real modal dialogs and checks what Execute
 * returns and what state it leaves. Because Execute blocks, a test queues its answer with
 * answerModal first, and the dialog's own event loop delivers it. The sign-in tests also replace
 * the link opener, so no browser starts and the page's answer can come either during the wait or
 * while the page is being opened. Both dialogs are also checked for leftovers, since one object
 * may be run more than once.
 */
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "blog_accounts/frmPvJOAuthWebLogin.h"
#include "core/ui/PvWidgets.h"
#include "foundation/PvLinkOpener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the next modal dialog once it is up.
void answerModal(std::function<void(QWidget*)> answer)
{
    // The zero timer fires only when an event loop runs, in practice the one inside the dialog, so
    // this must be called before Execute. If no modal dialog is active yet, it queues itself
    // again. The answer is copied into the timer, but whatever it captures by reference must live
    // until the dialog closes.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            answerModal(answer);
    });
}

// Sends a key press without a release directly to the widget, whichever child has the focus. Sent
// to the dialog itself, it tests the dialog's key handling and not that of a button.
void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// --- delete confirmation ------------------------------------------------------------------------

TEST(DeletePostDialog, CaptionsAndTheChoiceOnOpen)
{
    TfrmPvJDlgDeleteBlogConfirmation dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Post"));
    // In a button text "&&" stands for one visible ampersand; a single one would turn the next
    // letter into a shortcut.
    EXPECT_EQ(dialog.rbLocalWeb->text(), QStringLiteral("Delete shared post && associated web jotara archive"));
    EXPECT_EQ(dialog.rbLocalOnly->text(), QStringLiteral("Delete associated web jotara archive only"));
    EXPECT_EQ(dialog.lblMessage->text(), QStringLiteral("Are you sure you want to delete the selected post(s)?"));
    EXPECT_TRUE(dialog.rbLocalWeb->isChecked());
    // No is the default button, so pressing Enter without reading cannot delete anything.
    EXPECT_TRUE(dialog.btnNo->isDefault());
    EXPECT_FALSE(dialog.btnYes->isDefault());
}

TEST(DeletePostDialog, AnswersByButtonKeyAndChoice)
{
    struct Case {
        const char* name;
        std::function<void(TfrmPvJDlgDeleteBlogConfirmation&)> act;
        int result;
        bool archiveOnly;
    };
    // The results are 6 for Yes, 7 for No and 2 for closing without an answer. Enter gives 7
    // because No is the default.
    const Case cases[] = {
        {"Yes", [](TfrmPvJDlgDeleteBlogConfirmation& d) { d.btnYes->click(); }, 6, false},
        {"No", [](TfrmPvJDlgDeleteBlogConfirmation& d) { d.btnNo->click(); }, 7, false},
        {"Enter answers No", [](TfrmPvJDlgDeleteBlogConfirmation& d) { pressKey(&d, Qt::Key_Return); }, 7, false},
        {"Escape closes", [](TfrmPvJDlgDeleteBlogConfirmation& d) { pressKey(&d, Qt::Key_Escape); }, 2, false},
        {"archive only, Yes",
         [](TfrmPvJDlgDeleteBlogConfirmation& d) {
             // The choice has to come before Yes, which ends the dialog.
             d.rbLocalOnly->click();
             d.btnYes->click();
         },
         6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPvJDlgDeleteBlogConfirmation dialog;
        // A previous run's choice does not carry over: every question starts at "shared post and archive".
        dialog.rbLocalOnly->setChecked(true);
        answerModal([&](QWidget* w) {
            auto* d = qobject_cast<TfrmPvJDlgDeleteBlogConfirmation*>(w);
            ASSERT_NE(d, nullptr);
            // The test ticked the other button before the run, so this shows that Execute itself
            // resets the choice.
            EXPECT_TRUE(d->rbLocalWeb->isChecked());
            c.act(*d);
        });
        EXPECT_EQ(dialog.Execute(QStringLiteral("Delete it?")), c.result);
        // The choice is read after the dialog has closed, as a caller would do.
        EXPECT_EQ(dialog.IsArchiveOnly(), c.archiveOnly);
    }
}

TEST(DeletePostDialog, AnAmpersandInTheMessageShowsAsItself)
{
    // The message holds both a doubled and single ampersands, so neither doubling nor collapsing
    // them would go unnoticed.
    const QString message = QStringLiteral("Delete \"Salt & Pepper\" && \"R&D\"?");
    TfrmPvJDlgDeleteBlogConfirmation dialog;
    answerModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgDeleteBlogConfirmation*>(w);
        EXPECT_EQ(d->lblMessage->text(), message);
        d->btnNo->click();
    });
    EXPECT_EQ(dialog.Execute(message), 7);
    // With plain text, markup in a post's title is shown as typed. A QLabel turns an ampersand
    // into a shortcut only when it has a buddy.
    EXPECT_EQ(dialog.lblMessage->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.lblMessage->buddy() == nullptr); // no accelerator is made of the message
}

// --- web sign-in -----------------------------------------------------------------------------------

// The desktop's browser stood in for: records what was opened and plays the page's answer.
class WebLoginDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setLinkOpener hands back the opener it replaces. It is kept and restored in TearDown,
        // because the lambda refers to this fixture and must not stay installed after it.
        previous = pv::setLinkOpener([this](const QString& address) {
            // The address is recorded before the page answers, so even a refused opening leaves a
            // trace.
            opened << address;
            if (browser)
                browser(address);
            return openerAnswer;
        });
    }
    void TearDown() override { pv::setLinkOpener(previous); }

    pv::LinkOpener previous;
    QStringList opened;
    // What the opener reports back: true when the page could be opened.
    bool openerAnswer = true;
    // Runs while the page is being opened, before the dialog waits. Left empty, the page stays
    // silent and the answer has to come through answerModal.
    std::function<void(const QString&)> browser;
};

TEST_F(WebLoginDialog, ThePagesAnswerDecides)
{
    struct Case {
        const char* name;
        std::function<void(TfrmPvJOAuthWebLogin&)> answer;
        bool result;
        const char* verifier;
    };
    const Case cases[] = {
        {"granted", [](TfrmPvJOAuthWebLogin& d) { d.Complete(true, QStringLiteral("v-123")); }, true, "v-123"},
        // A page that reports failure is no sign-in, whatever text it hands over.
        {"refused", [](TfrmPvJOAuthWebLogin& d) { d.Complete(false, QStringLiteral("denied")); }, false, ""},
        {"Cancel", [](TfrmPvJOAuthWebLogin& d) { d.btnCancel->click(); }, false, ""},
        {"Escape", [](TfrmPvJOAuthWebLogin& d) { pressKey(&d, Qt::Key_Escape); }, false, ""},
        {"answer after Cancel is ignored",
         [](TfrmPvJOAuthWebLogin& d) {
             d.btnCancel->click();
             d.Complete(true, QStringLiteral("late"));
         },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves all cases, so the list must be emptied for each to see its own single
        // address.
        opened.clear();
        TfrmPvJOAuthWebLogin dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Account Authorization"));
        answerModal([&](QWidget* w) {
            auto* d = qobject_cast<TfrmPvJOAuthWebLogin*>(w);
            ASSERT_NE(d, nullptr);
            // The blanks around the address are cut off, but its %20 must stay encoded, on the
            // label as well as in the opened link.
            EXPECT_EQ(d->lblAddress->text(), QStringLiteral("https://auth.example/authorize?oauth_token=t1&x=%20"));
            c.answer(*d);
        });
        // A value left from earlier must be overwritten in every case, so a failed sign-in ends
        // with an empty verifier.
        QString verifier = QStringLiteral("stale");
        EXPECT_EQ(dialog.Execute(6, 1, QStringLiteral(" https://auth.example/authorize?oauth_token=t1&x=%20 "), verifier), c.result);
        EXPECT_EQ(verifier, QString::fromLatin1(c.verifier));
        EXPECT_EQ(opened, QStringList{QStringLiteral("https://auth.example/authorize?oauth_token=t1&x=%20")});
        EXPECT_EQ(dialog.HostId(), 6);
        EXPECT_EQ(dialog.Mode(), 1);
    }
}

TEST_F(WebLoginDialog, OnlyWebPagesAreOpened)
{
    // The list covers other schemes, a missing scheme, an empty text and web addresses without a
    // host.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://auth.example/x", "mailto:a@example.com",
                             "auth.example/authorize", "", "https://", "http:///path"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        TfrmPvJOAuthWebLogin dialog;
        QString verifier = QStringLiteral("stale");
        // No answer is queued here, so the dialog has to refuse before it starts to wait;
        // otherwise the test would hang.
        EXPECT_FALSE(dialog.Execute(6, 0, QString::fromLatin1(address), verifier));
        EXPECT_TRUE(verifier.isEmpty());
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(opened.isEmpty());

    // A browser that could not be started ends the sign-in at once.
    openerAnswer = false;
    TfrmPvJOAuthWebLogin dialog;
    QString verifier;
    EXPECT_FALSE(dialog.Execute(6, 0, QStringLiteral("http://auth.example/"), verifier));
    // The address was handed to the opener once, so it was the opener's refusal that ended the
    // run, not the address check.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(WebLoginDialog, AnAnswerBeforeTheWaitStartsIsKeptAndModesOutsideTheRangeChangeNothing)
{
    TfrmPvJOAuthWebLogin dialog;
    // The answer arrives from inside the opener, before the modal loop exists. Execute must keep
    // it and return without waiting, as nobody would answer a second time.
    browser = [&](const QString&) { dialog.Complete(true, QStringLiteral("quick")); };
    QString verifier;
    EXPECT_TRUE(dialog.Execute(3, 2, QStringLiteral("https://auth.example/"), verifier));
    EXPECT_EQ(verifier, QStringLiteral("quick"));
    EXPECT_EQ(dialog.Mode(), 2);
    // 7 is no known mode: the sign-in still runs and succeeds, but Mode stays at the 2 of the run
    // before.
    EXPECT_TRUE(dialog.Execute(3, 7, QStringLiteral("https://auth.example/"), verifier));
    EXPECT_EQ(dialog.Mode(), 2);
    // A second run starts clean: a failed answer leaves no verifier of the first.
    browser = [&](const QString&) { dialog.Complete(false, QStringLiteral("x")); };
    EXPECT_FALSE(dialog.Execute(3, 0, QStringLiteral("https://auth.example/"), verifier));
    EXPECT_TRUE(verifier.isEmpty());
    // No run waits: an answer out of turn is dropped.
    dialog.Complete(true, QStringLiteral("stray"));
    // With no page answering, the last run really waits, and only the queued Cancel ends it.
    browser = {};
    answerModal([](QWidget* w) { qobject_cast<TfrmPvJOAuthWebLogin*>(w)->btnCancel->click(); });
    EXPECT_FALSE(dialog.Execute(3, 0, QStringLiteral("https://auth.example/"), verifier));
    EXPECT_TRUE(verifier.isEmpty());
}

} // namespace
