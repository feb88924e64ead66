// The insert-video wizard driven offscreen with the real system service recognising the videos;
// messages answered through the message service.
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor_window/frmPvJWizardInsertVideo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// The last part, abcdefghijk, is the video id that must turn up again in the player address.
constexpr const char* kYouTubePage = "https://www.youtube.com/watch?v=abcdefghijk";

class VideoWizard : public ::testing::Test {
protected:
    // The service library is loaded once for all tests, from the program folder, and has to be
    // there before a wizard needs an address recognised.
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvSystemService"));
    }
    void SetUp() override
    {
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        uitest::flushDeletes();
        pv::setMessageService({});
    }
    // Runs the wizard; steps act on it while it shows and end by pressing "&Insert" or Cancel.
    bool Run(bool embedAllowed, const std::function<void(TfrmPvJWizardInsertVideo&)>& steps)
    {
        // The wizard is kept in the fixture, so it outlives the modal run and stays until the next
        // Run() or the end of the test. The steps are registered first because Execute() blocks
        // until one of them closes the wizard.
        wizard = std::make_unique<TfrmPvJWizardInsertVideo>();
        uitest::whenModal([&](QWidget*) { steps(*wizard); });
        return wizard->Execute(result, embedAllowed);
    }

    std::unique_ptr<TfrmPvJWizardInsertVideo> wizard;
    TPvJValidateVideoResultRec result;
    QStringList messages;
};

TEST_F(VideoWizard, RichTextEntriesTakeAnyAddressWithTheTypedSize)
{
    ASSERT_TRUE(Run(false, [](TfrmPvJWizardInsertVideo& w) {
        EXPECT_EQ(w.windowTitle(), "Insert Video");
        EXPECT_EQ(w.acNext->text(), "&Insert");
        // With embedding off there is nothing to choose between, so a plain label stands in for
        // the radio buttons and the HTML field is hidden.
        EXPECT_FALSE(w.lblVideoURL->isHidden());
        EXPECT_TRUE(w.cxrbVideoURL->isHidden());
        EXPECT_TRUE(w.cxrbEmbedSource->isHidden());
        EXPECT_TRUE(w.cxmmVideoURL->isHidden());
        // Empty: said so, the wizard stays.
        w.InsertClick();
        EXPECT_TRUE(w.isVisible());
        QTest::keyClicks(w.cxtedVideoURL, "http://example.org/clip");
        // Kind 0 is what an unrecognised address gets. It is judged as the text changes, and no
        // size is offered for it.
        EXPECT_EQ(w.LastResult().InputKind, 0);
        EXPECT_EQ(w.cxsedHeight->value(), 0);
        // Different numbers for the two sides, so swapped fields would show.
        w.cxsedHeight->setValue(300);
        w.cxsedWidth->setValue(200);
        w.acNext->trigger();
    }));
    // The only message is from the empty attempt: an unknown address is accepted here without
    // complaint.
    EXPECT_EQ(messages, QStringList{"Please enter a valid Video Source URL or Web Page."});
    EXPECT_EQ(result.InputKind, 0);
    EXPECT_EQ(result.Height, 300);
    EXPECT_EQ(result.Width, 200);
}

TEST_F(VideoWizard, ARecognisedAddressOffersTheSiteSizeAndTheTypedSizeWins)
{
    ASSERT_TRUE(Run(false, [](TfrmPvJWizardInsertVideo& w) {
        // Setting the text is enough: recognition runs before any button is pressed.
        w.cxtedVideoURL->setText(QString::fromLatin1(kYouTubePage));
        EXPECT_EQ(w.LastResult().InputKind, 1);
        EXPECT_EQ(w.cxsedWidth->value(), w.LastResult().Width);
        EXPECT_EQ(w.cxsedHeight->value(), w.LastResult().Height);
        EXPECT_GT(w.cxsedWidth->value(), 0);
        // Clearing the address resets both sizes.
        w.cxtedVideoURL->clear();
        EXPECT_EQ(w.cxsedWidth->value(), 0);
        EXPECT_EQ(w.cxsedHeight->value(), 0);
        w.cxtedVideoURL->setText(QString::fromLatin1(kYouTubePage));
        // Only the height is typed over, so the result combines 100 with the width the site
        // offered.
        w.cxsedHeight->setValue(100);
        w.acNext->trigger();
    }));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(result.InputKind, 1);
    EXPECT_EQ(result.Height, 100);
    EXPECT_GT(result.Width, 0);
    EXPECT_TRUE(result.PlayerURL.contains("abcdefghijk")) << result.PlayerURL.toStdString();
}

TEST_F(VideoWizard, HTMLEntriesTurnToEmbedSourceForAnUnknownAddress)
{
    ASSERT_TRUE(Run(true, [this](TfrmPvJWizardInsertVideo& w) {
        EXPECT_TRUE(w.lblVideoURL->isHidden());
        EXPECT_FALSE(w.cxrbEmbedSource->isHidden());
        EXPECT_FALSE(w.cxmmVideoURL->isEnabled());
        QTest::keyClicks(w.cxtedVideoURL, "http://example.org/clip");
        // With embedding allowed, an unknown address is not accepted. The wizard moves to the HTML
        // source itself, enabling that field and disabling the address and the height.
        w.acNext->trigger();
        EXPECT_TRUE(w.isVisible()) << "the wizard stays open";
        // value() gives an empty string when there is no such message, so a missing box fails the
        // check instead of reading past the end.
        EXPECT_EQ(messages.value(0),
                  "This video source URL or web page is unregonized, please try to insert by HTML source.");
        EXPECT_TRUE(w.cxrbEmbedSource->isChecked());
        EXPECT_TRUE(w.cxmmVideoURL->isEnabled());
        EXPECT_FALSE(w.cxtedVideoURL->isEnabled());
        EXPECT_FALSE(w.cxsedHeight->isEnabled());
        // Blanks are no source.
        w.cxmmVideoURL->setPlainText("   ");
        w.acNext->trigger();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(messages.value(1), "Please enter a valid  HTML Source.");
        w.cxmmVideoURL->setPlainText(QStringLiteral("<iframe width=\"420\" height=\"315\" "
                                                    "src=\"https://www.youtube.com/embed/abcdefghijk\"></iframe>"));
        w.acNext->trigger();
    }));
    // Still two, so the last Insert passed without a message.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(result.InputKind, 2);
    EXPECT_FALSE(result.EmbedHTML.isEmpty());
}

TEST_F(VideoWizard, CancelInsertsNothing)
{
    EXPECT_FALSE(Run(true, [](TfrmPvJWizardInsertVideo& w) {
        // A recognised address is in place, so it is the cancel alone that makes Execute() return
        // false.
        w.cxtedVideoURL->setText(QString::fromLatin1(kYouTubePage));
        w.acCancel->trigger();
    }));
}

} // namespace
