// The two delete questions of photos: captions, choices, defaults, answers and how titles with "&" read.
#include "photos/frmPvJDeleteWebPhotoConfirmation.h"
#include "photos/frmPvJDlgDeletePhotoConfirmation.h"

#include "core/ui/UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs act on the question once it is shown modally.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> act)
{
    // Execute() blocks, so this must be called before it: the zero timer fires once the dialog's
    // own event loop runs. The lambda keeps its own copy of act, which outlives this call.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Copies of what the dialog showed, taken while it is open and compared after it has closed. first
// tells whether the first option was checked before any click.
struct Seen {
    QString title, message, option1, option2;
    bool first = false;
};

template <class Dialog>
Seen look(Dialog* d)
{
    // Radio button captions write a literal ampersand as "&&", so "web photo && associated" is
    // compared as "web photo & associated". The message is taken raw, because the tests check how
    // its ampersands are treated.
    return {d->windowTitle(), d->lblMessage->text(), d->rbOption1->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
            d->rbOption2->text().replace(QStringLiteral("&&"), QStringLiteral("&")), d->rbOption1->isChecked()};
}

TEST(DeletePhotoConfirmation, LocalQuestionShowsTheTitleAsItStandsAndReportsTheChoice)
{
    uitest::ThemeSandbox themes;
    struct Case {
        const char* what;
        QString text;
        // pickSecond clicks the second option before answering; yes chooses the button. They are
        // independent, so a choice can be checked together with the answer No.
        bool pickSecond;
        bool yes;
    };
    const Case cases[] = {
        {"a title with an ampersand", QStringLiteral("Do you want to delete \"Tom & Jerry\"?"), false, true},
        {"two ampersands", QStringLiteral("Do you want to delete \"A && B\"?"), true, true},
        {"many photos, answered No", QStringLiteral("3 photos have been selected. Are you sure you want to delete all?"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        // The test does not delete the dialog: it schedules its own deletion, which is carried out
        // when the deferred deletes are flushed at the end of the pass. Until then its answers can
        // be read.
        auto* dialog = new TfrmPvJDlgDeletePhotoConfirmation;
        whenShown<TfrmPvJDlgDeletePhotoConfirmation>([&](TfrmPvJDlgDeletePhotoConfirmation* d) {
            seen = look(d);
            if (c.pickSecond)
                d->rbOption2->click();
            (c.yes ? d->btnYes : d->btnNo)->click();
        });
        // Execute() returns 6 for Yes and 7 for No.
        EXPECT_EQ(dialog->Execute(c.text), c.yes ? 6 : 7);
        EXPECT_EQ(seen.title, QStringLiteral("Delete Photo"));
        EXPECT_EQ(seen.message, c.text);
        EXPECT_EQ(seen.option1, QStringLiteral("Delete local photo only"));
        EXPECT_EQ(seen.option2, QStringLiteral("Delete local and web photo"));
        EXPECT_TRUE(seen.first) << "local only is the default";
        // The choice is reported whatever the answer: the third case picks the second option and
        // answers No, giving 7 with LocalOnly() false.
        EXPECT_EQ(dialog->LocalOnly(), !c.pickSecond);
        // The pointer must be taken before the flush; finding it null afterwards proves the dialog
        // was freed.
        QPointer<TfrmPvJDlgDeletePhotoConfirmation> gone(dialog);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }
}

// Unlike the local question, this message treats "&" as a shortcut mark: a single one disappears,
// a pair shows as one, and one at the end is dropped. "Tom & Jerry" therefore reads "Tom  Jerry",
// with both spaces kept.
TEST(DeletePhotoConfirmation, WebQuestionReadsTheTextAsACaption)
{
    uitest::ThemeSandbox themes;
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("Are you sure that you want to delete \"Tom & Jerry\" from \"Trip\"?"),
         QStringLiteral("Are you sure that you want to delete \"Tom  Jerry\" from \"Trip\"?")},
        {QStringLiteral("\"A && B\""), QStringLiteral("\"A & B\"")},
        {QStringLiteral("ends with &"), QStringLiteral("ends with ")},
        {QStringLiteral("2 photos have been selected. \r\n\r\nAre you sure you want to delete all from server?"),
         QStringLiteral("2 photos have been selected. \r\n\r\nAre you sure you want to delete all from server?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Seen seen;
        auto* dialog = new TfrmPvJDeleteWebPhotoConfirmation;
        whenShown<TfrmPvJDeleteWebPhotoConfirmation>([&](TfrmPvJDeleteWebPhotoConfirmation* d) {
            seen = look(d);
            d->btnYes->click();
        });
        // No option is clicked in this test, so ThumbnailOnly() below reports the default choice.
        EXPECT_EQ(dialog->Execute(c.text), 6);
        EXPECT_EQ(seen.title, QStringLiteral("Delete Web Photo"));
        EXPECT_EQ(seen.message, c.shown);
        EXPECT_EQ(seen.option1, QStringLiteral("Delete photo thumbnail only"));
        EXPECT_EQ(seen.option2, QStringLiteral("Delete web photo & associated photo thumbnail"));
        EXPECT_FALSE(seen.first) << "the web copies go by default";
        EXPECT_FALSE(dialog->ThumbnailOnly());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(DeletePhotoConfirmation, EnterAnswersYesAndClosingAnswersNo)
{
    uitest::ThemeSandbox themes;
    whenShown<TfrmPvJDeleteWebPhotoConfirmation>([](TfrmPvJDeleteWebPhotoConfirmation* d) {
        // The first option is clicked before Return, so the key has to answer Yes even after a
        // radio button was used, and ThumbnailOnly() must turn from its default to true.
        d->rbOption1->click();
        QTest::keyClick(d, Qt::Key_Return);
    });
    auto* web = new TfrmPvJDeleteWebPhotoConfirmation;
    EXPECT_EQ(web->Execute(QStringLiteral("?")), 6);
    EXPECT_TRUE(web->ThumbnailOnly());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Escape stands for closing without an answer and must count as No, the harmless outcome for a
    // delete question.
    whenShown<TfrmPvJDlgDeletePhotoConfirmation>([](TfrmPvJDlgDeletePhotoConfirmation* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // No pointer is kept, as just the return value matters; the flush below frees the dialog.
    EXPECT_EQ((new TfrmPvJDlgDeletePhotoConfirmation)->Execute(QStringLiteral("?")), 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
