// "Error Details" offscreen: the title and text by the alert's kind, "Unhandled Error" for an empty
// detailed message, the error-record form, and the results of "&Close" and "&Retry".
#include "task_hub/frmPvJWizardAlertDetails.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Post, photo and microblog parts are filled in whatever the kind, so a wrong choice by kind shows
// up as the wrong names in the text.
TPvQjAlertInfoRec failed(std::uint8_t kind, const char* detailed)
{
    TPvQjAlertInfoRec a;
    a.Kind = kind;
    a.Status.Succeeded = false;
    a.Status.ErrorInfo.BriefMessage = QStringLiteral("Server error");
    a.Status.ErrorInfo.DetailedMessage = QString::fromUtf8(detailed);
    a.BlogInfo.EntryTitle = QStringLiteral("Spring trip");
    a.BlogInfo.BlogName = QStringLiteral("Home journal");
    a.PhotoInfo.PhotoName = QStringLiteral("Lake");
    a.PhotoInfo.AlbumName = QStringLiteral("Summer");
    a.MicroBlogInfo.AccountName = QStringLiteral("ann");
    return a;
}

TEST(AlertDetails, TitleAndTextByKind)
{
    // The head of the text depends on the kind: the post for 0 to 2, the photo for 3 to 5 and the
    // account for 6. The tail with message and details is common to them.
    const QString blog = QStringLiteral("Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Failed\r\n");
    const QString photo = QStringLiteral("Photo Name: Lake\r\nAlbum Name: Summer\r\nStatus: Failed\r\n");
    const QString tail = QStringLiteral("Message: Server error\r\nDetails: HTTP 500");
    const struct {
        std::uint8_t kind;
        const char* detailed;
        QString title;
        QString text;
    } cases[] = {
        {0, "HTTP 500", "Post Publishing", blog + tail},
        {1, "HTTP 500", "Post Update", blog + tail},
        {2, "", "Post Deletion", blog + "Message: Server error\r\nDetails: Unhandled Error"},
        {3, "HTTP 500", "Photo Sharing", photo + tail},
        {4, "HTTP 500", "Photo Update", photo + tail},
        {5, "HTTP 500", "Photo Deletion", photo + tail},
        {6, "HTTP 500", "Microblog Message Update", "Account Name: ann\r\nStatus: Failed\r\n" + tail},
        {7, "HTTP 500", "", ""}, // the window's default title, no text
        {13, "HTTP 500", "", ""},
    };
    for (const auto& c : cases) {
        TfrmPvJWizardAlertDetails details;
        details.PrepareAlertDetails(failed(c.kind, c.detailed));
        EXPECT_EQ(details.windowTitle(), "Error Details");
        EXPECT_EQ(details.lblDetails->text(), "Details:");
        // The cast makes a failure print the number; a std::uint8_t would be written to the stream
        // as a character.
        EXPECT_EQ(details.lblPageMainTitle->text(), c.title) << int(c.kind);
        EXPECT_EQ(details.lblPageDescription->text(), "Below is the detailed information for the error encountered");
        // The text is built with CR LF, but QPlainTextEdit gives it back with plain line feeds, so
        // the expected text is converted first.
        EXPECT_EQ(details.mmoDetails->toPlainText(), QString(c.text).replace("\r\n", "\n")) << int(c.kind);
        EXPECT_TRUE(details.mmoDetails->isReadOnly());
    }
}

TEST(AlertDetails, ErrorInfoFillsItsOwnPage)
{
    const struct {
        const char* detailed;
        const char* text;
    } cases[] = {{"Socket closed", "Error: Timed out\nDetails: Socket closed"}, {"", "Error: Timed out\nDetails: Unhandled Error"}};
    for (const auto& c : cases) {
        TfrmPvJWizardAlertDetails details;
        // The button starts out hidden. Showing it first makes the last check prove that
        // PrepareErrorInfo hides it.
        details.btnRetry->setVisible(true);
        TPvJErrorInfoRec error;
        error.BriefMessage = QStringLiteral("Timed out");
        error.DetailedMessage = QString::fromUtf8(c.detailed);
        details.PrepareErrorInfo(error);
        EXPECT_EQ(details.lblPageMainTitle->text(), "Error Info");
        EXPECT_EQ(details.mmoDetails->toPlainText(), c.text);
        // isHidden() reads the button's own state. isVisible() would be false in any case, as the
        // window is never shown here.
        EXPECT_TRUE(details.btnRetry->isHidden());
    }
}

TEST(AlertDetails, CloseAnswersZeroAndRetryOne)
{
    const struct {
        bool retry;
        int result;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        TfrmPvJWizardAlertDetails details;
        EXPECT_EQ(details.btnClose->text(), "&Close");
        EXPECT_EQ(details.btnRetry->text(), "&Retry");
        EXPECT_TRUE(details.btnRetry->isHidden());
        // Retry is offered only when the caller shows it, so the test does that before it opens
        // the window.
        details.btnRetry->setVisible(true);
        // ShowAlertDetails blocks until the window is closed, so the click has to be queued
        // beforehand. The zero timer fires once the dialog's event loop runs, and a direct click()
        // would come before the dialog is up.
        QTimer::singleShot(0, &details, [&] { (c.retry ? details.btnRetry : details.btnClose)->click(); });
        EXPECT_EQ(details.ShowAlertDetails(failed(0, "x")), c.result);
    }
    // The error-record form has no retry: closing answers 0.
    TfrmPvJWizardAlertDetails details;
    // Queued for the same reason: ShowErrorInfo returns only after the window has closed.
    QTimer::singleShot(0, &details, [&] { details.btnClose->click(); });
    EXPECT_EQ(details.ShowErrorInfo({}), 0);
}

} // namespace
