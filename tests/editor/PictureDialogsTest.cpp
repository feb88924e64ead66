// The picture properties and preset size dialogs driven as a person would, over a real database's
// options; message boxes answered through the message service.
#include "ArticlePictureFixture.h"
#include "common/ServiceLibraries.h"
#include "EditorTestSupport.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/frmPvJDlgImageSizeSetup.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor/PvQjArticleTask.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// A missing attribute gives an empty string, just like an empty one. Use hasAttr where the
// difference matters.
QString attr(const TPvQjHTMLPropertiesArray& props, const QString& name)
{
    TPvQjHTMLProperties p;
    p.Properties = props;
    return p.GetValue(name);
}

// Compares names exactly, including case, and also finds an attribute whose value is empty.
bool hasAttr(const TPvQjHTMLPropertiesArray& props, const QString& name)
{
    for (const auto& p : props)
        if (p.Name == name)
            return true;
    return false;
}

// Sends real key events, so the dialog's handlers run as they do for a user. Selecting the old
// value first makes the keys replace it: typing 50 over 0 gives 50.
void typeInto(QSpinBox* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Repeated for line edits because selectAll is not a member that the two widget classes share
// through a common base.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Each test gets a new database, its options and a message service that answers at once. Tests
// build a picture with item, edit it through run, then read the result back from the item or the
// stored options.
class PictureDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDataModule();
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with options still being null.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        // Records the text and answers with the request's default result, or OK if it has none, so
        // no message box can block a test. The lambda holds this, so TearDown must remove it
        // before the fixture goes.
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.DefaultResult ? r.DefaultResult : kMrOk;
        });
    }
    void TearDown() override
    {
        // Pending deletions run first, while the options that the dialogs were given still exist.
        // The options go before the database because they were built on it.
        uitest::flushDeletes();
        pv::setMessageService({});
        options.reset();
        db.reset();
    }
    // A width and height of 0 stand for a picture without a size of its own. The default link kind
    // of 255 is the one the dialog shows as "no link".
    pv::IntfPtr<TPvQjArticleTaskPictureItem> item(int ow, int oh, int w = 0, int h = 0, TPvQjHTMLPropertiesArray props = {},
                                                  std::uint8_t linkKind = 255)
    {
        TPvQjArticlePictureRec r;
        r.Info.OriginalWidth = ow;
        r.Info.OriginalHeight = oh;
        r.Info.Width = w;
        r.Info.Height = h;
        r.Info.Properties = props;
        r.Info.Link.LinkKind = linkKind;
        return pv::makeIntf<TPvQjArticleTaskPictureItem>(r, db->DBTask());
    }
    // Runs the dialog on the item with the steps done while it is open; returns the modal result.
    int run(IPvQjArticleTaskPictureItem* it, std::function<void(TfrmPvJDlgPictureProperties*)> steps)
    {
        auto* dialog = new TfrmPvJDlgPictureProperties(nullptr, options.get());
        // Has to be registered before ShowPictureProperties, which doesn't return until the dialog
        // closes.
        uitest::whenModal([dialog, steps](QWidget* w) {
            EXPECT_EQ(w, dialog);
            steps(dialog);
            // Steps that don't confirm leave the dialog open, and cancelling it here lets the
            // modal call return. A test that wants its changes kept must click OK itself.
            if (dialog->isVisible())
                dialog->acCancel->trigger();
        });
        return dialog->ShowPictureProperties(it);
    }
    // A missing option gives def, so pass a default that differs from the expected value when the
    // test has to prove that something was stored.
    int option(const char* code, int def)
    {
        int v = def;
        options->GetIntOption(QString::fromLatin1(code), v, def);
        return v;
    }

    uitest::ThemeSandbox themes;
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    std::unique_ptr<TdmOptions> options;
    QStringList messages;
};

} // namespace

TEST_F(PictureDialogs, LockedRatioStopsTheDerivedEdgeAt6000)
{
    auto it = item(2000, 1000);
    const int result = run(it.get(), [](TfrmPvJDlgPictureProperties* d) {
        // No size of its own and an edge of 400 or more: the first preset.
        EXPECT_EQ(d->cxsedWidth->value(), 240);
        // The original is 2:1, so the preset's width of 240 gives a height of 120, which is 12
        // percent of 1000.
        EXPECT_EQ(d->cxsedHeight->value(), 120);
        EXPECT_EQ(d->cxtedHeightPercent->text(), "12");
        EXPECT_EQ(d->cxcbQuickSize->currentIndex(), 0);
        EXPECT_TRUE(d->cxchkLockRatio->isChecked());
        // A height of 4000 would need a width of 8000. The width stops at 6000, and the height is
        // then brought back to 3000 to keep the ratio. Both are 300 percent of the original.
        typeInto(d->cxsedHeight, "4000");
        EXPECT_EQ(d->cxsedWidth->value(), 6000);
        EXPECT_EQ(d->cxsedHeight->value(), 3000);
        EXPECT_EQ(d->cxtedHeightPercent->text(), "300");
        EXPECT_EQ(d->cxtedWidthPercent->text(), "300");
        EXPECT_EQ(d->cxcbQuickSize->currentIndex(), -1) << "no preset matches";
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    TPvQjArticlePictureRec r;
    it->GetPicture(r);
    // OK stores the size twice, as numbers in the record and as width and height attributes, and
    // the two must agree.
    EXPECT_EQ(r.Info.Height, 3000);
    EXPECT_EQ(r.Info.Width, 6000);
    EXPECT_EQ(attr(r.Info.Properties, "width"), "6000");
    EXPECT_EQ(attr(r.Info.Properties, "height"), "3000");
    EXPECT_EQ(r.Info.Link.LinkKind, 255);
}

TEST_F(PictureDialogs, PercentagesAndQuickSizes)
{
    // Relative to the size it opened with; a picture that has a height only compares its width
    // with the original.
    options->SetIntOption("RelateOrigin", 0);
    // Options have to be set before run, which creates the dialog that reads them.
    options->SetIntOption("LockRatio", 0);
    auto it = item(600, 400, 0, 300);
    run(it.get(), [](TfrmPvJDlgPictureProperties* d) {
        EXPECT_EQ(d->InitialHeight(), 300);
        // The height is measured against the 300 it opened with. There is no opening width, so the
        // width is measured against the original 600: 0 percent now, and 50 percent below gives
        // 300.
        EXPECT_EQ(d->cxtedHeightPercent->text(), "100");
        EXPECT_EQ(d->cxtedWidthPercent->text(), "0");
        typeInto(d->cxtedWidthPercent, "50");
        EXPECT_EQ(d->cxsedWidth->value(), 300);
        EXPECT_EQ(d->cxsedHeight->value(), 300) << "not locked";
        typeInto(d->cxtedHeightPercent, "x");
        EXPECT_EQ(d->cxsedHeight->value(), 300) << "not a number counts as 100";
        EXPECT_EQ(d->cxtedHeightPercent->text(), "100");
        // Choosing a quick size copies the preset without running the handlers.
        d->cxcbQuickSize->setCurrentIndex(3);
        // setCurrentIndex doesn't emit activated, which Qt reserves for a user's choice, so the
        // test emits it to have the preset applied.
        emit d->cxcbQuickSize->activated(3);
        EXPECT_EQ(d->cxsedWidth->value(), 600);
        EXPECT_EQ(d->cxtedWidthPercent->text(), "100");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // The default of 1 differs from the expected 0, so a lost option would fail here.
    EXPECT_EQ(option("RelateOrigin", 1), 0);

    // A small picture without a size of its own opens at its original size.
    auto small = item(300, 200);
    run(small.get(), [](TfrmPvJDlgPictureProperties* d) {
        EXPECT_EQ(d->cxsedWidth->value(), 300);
        EXPECT_EQ(d->cxtedWidthPercent->text(), "100");
        EXPECT_EQ(d->cxcbQuickSize->currentIndex(), 3);
        EXPECT_TRUE(d->cxcbQuickSize->isEnabled());
    });
}

TEST_F(PictureDialogs, APictureWithoutOriginalSizeKeepsItsSize)
{
    // Without an original size there is nothing to compute a ratio or percentage from. The width
    // exists just as an attribute, and there is no height at all.
    auto it = item(0, 0, 0, 0, {{"src", "a.png"}, {"width", "55"}, {"title", "t"}});
    run(it.get(), [](TfrmPvJDlgPictureProperties* d) {
        for (QWidget* w : std::initializer_list<QWidget*>{d->cxsedHeight, d->cxsedWidth, d->cxtedHeightPercent,
                                                          d->cxtedWidthPercent, d->edImageHint, d->edAltText,
                                                          d->cxchkLockRatio, d->cxchkOriginalSize, d->cxcbQuickSize})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->edImageHint->text().isEmpty());
        EXPECT_TRUE(d->cxtedHeightPercent->text().isEmpty());
        EXPECT_EQ(d->cxcbQuickSize->currentIndex(), 0);
        // The border box stays usable, so OK has something to write. The new attribute must be
        // added without touching the others or inventing a height.
        d->cxsedBorder->setValue(2);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    TPvQjArticlePictureRec r;
    it->GetPicture(r);
    EXPECT_EQ(attr(r.Info.Properties, "width"), "55");
    EXPECT_FALSE(hasAttr(r.Info.Properties, "height"));
    EXPECT_EQ(attr(r.Info.Properties, "title"), "t");
    EXPECT_EQ(attr(r.Info.Properties, "border"), "2");
    EXPECT_EQ(attr(r.Info.Properties, "src"), "a.png");
    // Here the default equals the expected value: the check passes if the option is missing or 1,
    // and fails if the disabled, unchecked box was saved as 0.
    EXPECT_EQ(option("LockRatio", 1), 1) << "the emptied boxes write nothing";
}

TEST_F(PictureDialogs, AlignmentSpacingAndTexts)
{
    // Alignment names match regardless of case, so "MIDDLE" selects 8. An empty or unknown name
    // falls back to entry 0.
    struct Case {
        const char* align;
        int index;
    } cases[] = {{"MIDDLE", 8}, {"left", 1}, {"absBottom", 6}, {"", 0}, {"sideways", 0}};
    for (const auto& c : cases) {
        // A margin that isn't a number, such as the hspace of "x", is shown as 0. These runs end
        // without OK, so they check how attributes are read, not how they are written.
        auto it = item(100, 100, 50, 50, {{"align", c.align}, {"vspace", "4"}, {"hspace", "x"}, {"alt", "A"}});
        run(it.get(), [&](TfrmPvJDlgPictureProperties* d) {
            EXPECT_EQ(d->cxcbPicAlignment->currentIndex(), c.index) << c.align;
            EXPECT_EQ(d->cxsedVertMargin->value(), 4);
            EXPECT_EQ(d->cxsedHorzMargin->value(), 0);
            EXPECT_EQ(d->edAltText->text(), "A");
        });
    }
    auto it = item(100, 100, 50, 50, {{"align", "left"}, {"id", "keep"}});
    run(it.get(), [](TfrmPvJDlgPictureProperties* d) {
        d->cxcbPicAlignment->setCurrentIndex(0);
        typeInto(d->edImageHint, "Hint here");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    TPvQjArticlePictureRec r;
    it->GetPicture(r);
    EXPECT_FALSE(hasAttr(r.Info.Properties, "align")) << "Default writes no align attribute";
    EXPECT_EQ(attr(r.Info.Properties, "title"), "Hint here");
    // The dialog has no box for id, so this attribute must pass through unchanged.
    EXPECT_EQ(attr(r.Info.Properties, "id"), "keep");
    EXPECT_FALSE(hasAttr(r.Info.Properties, "alt")) << "empty values are left out";
}

TEST_F(PictureDialogs, LinkChoices)
{
    // An empty address keeps the dialog open on the Hyperlink page.
    auto it = item(100, 100, 100, 100);
    run(it.get(), [this](TfrmPvJDlgPictureProperties* d) {
        EXPECT_TRUE(d->rbNoLink->isChecked());
        EXPECT_FALSE(d->cxtedURL->isEnabled());
        d->rbLinkToURL->click();
        EXPECT_TRUE(d->cxtedURL->isEnabled());
        // Blanks alone count as an empty address, because the text is trimmed before it is
        // checked.
        typeInto(d->cxtedURL, "   ");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{"Please enter a proper URL."});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->cxpcMain->currentIndex(), 2);
        // The spaces around the address must be gone from both Target and href, and the mailto:
        // prefix must stay.
        typeInto(d->cxtedURL, " mailto:me@example.org ");
        d->cxchkOpenNew->setChecked(true);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    TPvQjArticlePictureRec r;
    it->GetPicture(r);
    EXPECT_EQ(r.Info.Link.LinkKind, 3);
    EXPECT_EQ(r.Info.Link.Target, "mailto:me@example.org");
    EXPECT_EQ(attr(r.Info.Link.Properties, "href"), "mailto:me@example.org");
    // The link had no target before, so ticking the box writes "_blank".
    EXPECT_EQ(attr(r.Info.Link.Properties, "target"), "_blank");

    // An existing target stays; unchecking removes it; the original picture has no address.
    auto linked = item(100, 100, 100, 100, {}, 0);
    TPvQjArticlePictureRec start;
    // The helper fills in just the link kind, so the link's attributes are added by reading the
    // record and setting it again.
    linked->GetPicture(start);
    start.Info.Link.Properties = {{"href", "http://a.example/"}, {"target", "_top"}, {"rel", "x"}};
    linked->SetPicture(start);
    run(linked.get(), [](TfrmPvJDlgPictureProperties* d) {
        EXPECT_TRUE(d->rbLinkToURL->isChecked());
        EXPECT_EQ(d->cxtedURL->text(), "http://a.example/");
        // The box is ticked for "_top" as well. Confirming without touching it must keep that
        // value and not replace it with "_blank".
        EXPECT_TRUE(d->cxchkOpenNew->isChecked());
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    linked->GetPicture(r);
    EXPECT_EQ(attr(r.Info.Link.Properties, "target"), "_top");
    EXPECT_EQ(attr(r.Info.Link.Properties, "rel"), "x");
    // Continues from what the previous run stored. Choosing the original picture drops href, and
    // unticking the box drops target.
    run(linked.get(), [](TfrmPvJDlgPictureProperties* d) {
        d->rbLinkOriginal->click();
        d->cxchkOpenNew->setChecked(false);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    linked->GetPicture(r);
    EXPECT_EQ(r.Info.Link.LinkKind, 4);
    EXPECT_TRUE(r.Info.Link.Target.isEmpty());
    EXPECT_FALSE(hasAttr(r.Info.Link.Properties, "href"));
    EXPECT_FALSE(hasAttr(r.Info.Link.Properties, "target"));
}

TEST_F(PictureDialogs, PresetSizesSetupWritesTheOptions)
{
    auto* setup = new TfrmPvJDlgImageSizeSetup(nullptr, options.get());
    uitest::whenModal([setup](QWidget*) {
        EXPECT_EQ(setup->cxsedSmallWidth->value(), 240);
        EXPECT_EQ(setup->cxsedMediumWidth->value(), 640);
        EXPECT_EQ(setup->cxsedLargeHeight->value(), 768);
        EXPECT_TRUE(setup->rbOnlyLonger->isChecked());
        setup->cxcbDefaultSize->setCurrentIndex(3);
        EXPECT_FALSE(setup->rbAlways->isEnabled());
        // Entry 3 disables rbAlways, and click() does nothing on a disabled button. Another entry
        // has to be chosen before the click below can count.
        setup->cxcbDefaultSize->setCurrentIndex(1);
        EXPECT_TRUE(setup->rbAlways->isEnabled());
        setup->rbAlways->click();
        typeInto(setup->cxsedSmallWidth, "7000");
        EXPECT_EQ(setup->cxsedSmallWidth->value(), 6000);
        typeInto(setup->cxsedSmallHeight, "0");
        // Enter finishes the entry (0 becomes 1) and confirms the dialog.
        QTest::keyClick(setup->cxsedSmallHeight, Qt::Key_Return);
        EXPECT_EQ(setup->cxsedSmallHeight->value(), 1);
        // Return may already have closed the dialog, so OK is clicked just in case it is still
        // open.
        if (setup->isVisible())
            QTest::mouseClick(setup->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    ASSERT_EQ(setup->Execute(), mrOk);
    // Each default passed here differs from the expected value, so a value that was never stored
    // can't pass.
    EXPECT_EQ(option("SWidth", 0), 6000);
    EXPECT_EQ(option("SHeight", 0), 1);
    EXPECT_EQ(option("DefInsertPicSize", 0), 1);
    EXPECT_EQ(option("DefInsertCondition", 1), 0);

    // The picture item reads the same options.
    auto it = item(8000, 4000);
    TPvQjPresetSizeInfoArray presets;
    it->GetPresetSizes(presets);
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(presets[0].Size.Height, 1);
}

TEST_F(PictureDialogs, CustomizeReadsThePresetsAgain)
{
    auto it = item(2000, 1000);
    run(it.get(), [this](TfrmPvJDlgPictureProperties* d) {
        EXPECT_EQ(d->cxsedWidth->value(), 240);
        // A second modal dialog opens on top of the first. Its steps must be registered before the
        // click on btnCustomize, which returns when the setup dialog has closed. The open dialog
        // is passed along, and the callback expects the setup dialog instead.
        uitest::whenModal(
            [](QWidget* w) {
                auto* setup = qobject_cast<TfrmPvJDlgImageSizeSetup*>(w);
                ASSERT_NE(setup, nullptr);
                typeInto(setup->cxsedSmallWidth, "500");
                QTest::mouseClick(setup->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            },
            d);
        QTest::mouseClick(d->btnCustomize, Qt::LeftButton);
        // Small is now 240 high and 500 wide: the height limit counts.
        EXPECT_EQ(d->cxsedWidth->value(), 480) << "the selected quick size applied again";
        EXPECT_EQ(d->cxsedHeight->value(), 240);
        // The setup dialog has stored its option already, although the picture dialog is still
        // open and run will cancel it.
        EXPECT_EQ(option("SWidth", 0), 500);
    });
}

TEST_F(PictureDialogs, APictureTooLargeToResizeSaysSoAndKeepsItsSize)
{
    // Shown at 8000 x 4000: the size boxes cannot hold it, so they are off and OK keeps the size.
    auto large = item(8000, 4000, 8000, 4000, {{"src", "big.png"}, {"width", "8000"}, {"height", "4000"}});
    const int result = run(large.get(), [](TfrmPvJDlgPictureProperties* d) {
        EXPECT_TRUE(d->lblTooLarge->isVisibleTo(d));
        EXPECT_TRUE(d->lblTooLarge->text().contains("6000")) << d->lblTooLarge->text().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{d->cxsedHeight, d->cxsedWidth, d->cxtedHeightPercent,
                                                          d->cxtedWidthPercent, d->cxcbQuickSize, d->btnCustomize})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->edImageHint->isEnabled());
        // The hint can still be edited, which shows that OK saves the other changes while both
        // forms of the size stay at 8000 x 4000.
        typeInto(d->edImageHint, "Wide view");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    TPvQjArticlePictureRec r;
    large->GetPicture(r);
    EXPECT_EQ(r.Info.Width, 8000);
    EXPECT_EQ(r.Info.Height, 4000);
    EXPECT_EQ(attr(r.Info.Properties, "width"), "8000");
    EXPECT_EQ(attr(r.Info.Properties, "height"), "4000");
    EXPECT_EQ(attr(r.Info.Properties, "title"), "Wide view");

    // Shown small, but its original is past the limit: choosing "Original" is refused and changes nothing.
    auto shown = item(8000, 4000, 640, 320);
    run(shown.get(), [this](TfrmPvJDlgPictureProperties* d) {
        EXPECT_FALSE(d->lblTooLarge->isVisibleTo(d));
        d->cxcbQuickSize->setCurrentIndex(3);
        emit d->cxcbQuickSize->activated(3);
        // messages covers the whole test, so a count of 1 also shows that the first dialog raised
        // no message. It is asserted because the next line reads the first entry.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("too large")) << messages[0].toStdString();
        EXPECT_EQ(d->cxsedWidth->value(), 640);
        EXPECT_EQ(d->cxsedHeight->value(), 320);
        // The refused choice must not stay selected: 640 x 320 matches the second preset, so the
        // box returns to index 1.
        EXPECT_EQ(d->cxcbQuickSize->currentIndex(), 1) << "back on the preset the size matches";
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    shown->GetPicture(r);
    EXPECT_EQ(r.Info.Width, 640);
    EXPECT_EQ(r.Info.Height, 320);
}

TEST_F(PictureDialogs, TheEditPictureEventGetsTheEditedPicture)
{
    // Mode 0 starts in the height box and mode 1 in the quick size box. The third case repeats
    // mode 0 but leaves with Escape.
    struct Case {
        std::uint8_t mode;
        bool confirm;
        const char* focus; // the box that has the focus when the dialog shows
    } cases[] = {{0, true, "cxsedHeight"}, {1, true, "cxcbQuickSize"}, {0, false, "cxsedHeight"}};
    for (const Case& c : cases) {
        TPvQjPictureInfoRec info;
        info.OriginalWidth = 200;
        info.OriginalHeight = 100;
        info.Width = 200;
        info.Height = 100;
        info.Link.LinkKind = 255;
        info.Properties = {{"src", "p.png"}};
        // A starting value that differs from the 1 set on confirming, so the test can tell that
        // cancelling leaves action alone.
        std::uint8_t action = 255;
        uitest::whenModal([&c](QWidget* w) {
            // EditPicture creates its own dialog, so unlike in run the test has to get it from the
            // callback.
            auto* d = qobject_cast<TfrmPvJDlgPictureProperties*>(w);
            ASSERT_NE(d, nullptr);
            // Lets pending events run first, so that the focus has settled before it is checked.
            QApplication::processEvents();
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
            typeInto(d->cxsedWidth, "100");
            if (c.confirm)
                QTest::keyClick(d->edAltText, Qt::Key_Return);
            else
                QTest::keyClick(d->edAltText, Qt::Key_Escape);
        });
        const int result = TfrmPvJDlgPictureProperties::EditPicture(nullptr, db->DBTask(), c.mode, action, info, options.get());
        EXPECT_EQ(result, c.confirm ? mrOk : mrCancel);
        EXPECT_EQ(action, c.confirm ? 1 : 255);
        // The original is 2:1, so typing a width of 100 also sets the height to 50. After Escape,
        // info must still hold 200 x 100 and have no width attribute, which attr reports as an
        // empty string.
        EXPECT_EQ(info.Width, c.confirm ? 100 : 200);
        EXPECT_EQ(info.Height, c.confirm ? 50 : 100) << "the ratio is locked";
        EXPECT_EQ(attr(info.Properties, "width"), c.confirm ? "100" : "");
        EXPECT_EQ(attr(info.Properties, "src"), "p.png");
    }
}

// The whole road of the edit-picture event: a picture in an open entry, the task's event answered by
// the dialog, the entry's picture resized.
TEST(PictureDialogsOnATask, TheEditPictureEventResizesThePictureInTheEntry)
{
    pvtest::loadArticleTaskLibraries();
    edtest::DBSession db;
    // Declared before the task, so it is destroyed after it. The task uses this widget as its
    // container, and the event handler takes its address.
    QWidget panel;
    panel.resize(600, 400);
    auto task = pv::makeIntf<TPvQjArticleTask>();
    task->Initialize(db.token);
    task->SetContainers({{&panel, 1}});
    task->New(1, 0, -2, pv::Today());
    task->LoadContentIntoEditor(true);
    pvtest::TempFolder dir;
    const QString file = MakePicture(dir, QStringLiteral("wide.png"), 200, 100, "PNG");
    task->GetActiveEditor()->InsertPicture(LocalPicture(file), true);
    TPvQjArticlePictureRec before;
    task->GetSelectedPictureRec(before);
    // Everything below works on the selected picture, so the test stops here if inserting didn't
    // leave one selected.
    ASSERT_NE(before.Id, -1);
    ASSERT_EQ(before.Info.OriginalWidth, 200);

    // The handler ignores the modal result, because the outcome travels back to the task through
    // action and info. No options are passed, so the function's default applies.
    task->SetOnEditPicture([&](std::uint8_t mode, std::uint8_t& action, TPvQjPictureInfoRec& info) {
        TfrmPvJDlgPictureProperties::EditPicture(&panel, db.task.get(), mode, action, info);
    });
    // Registered before EditPictureProperties, which raises the event and doesn't return until the
    // dialog is closed.
    uitest::whenModal([](QWidget* w) {
        auto* d = qobject_cast<TfrmPvJDlgPictureProperties*>(w);
        ASSERT_NE(d, nullptr);
        typeInto(d->cxsedWidth, "100");
        typeInto(d->edAltText, "A wide one");
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    task->EditPictureProperties();

    TPvQjArticlePictureRec after;
    // Read into a new record, so the values come from the entry and not from the record filled
    // before the edit.
    task->GetSelectedPictureRec(after);
    ASSERT_NE(after.Id, -1);
    EXPECT_EQ(after.Info.Width, 100);
    // Just the width was typed. The height of 50 relies on the ratio being locked by default,
    // since this test sets no option.
    EXPECT_EQ(after.Info.Height, 50);
    EXPECT_EQ(attr(after.Info.Properties, "alt"), "A wide one");
    EXPECT_EQ(attr(after.Info.Properties, "width"), "100");
    // Runs pending deletions while the panel, the dialog's parent, and the database session still
    // exist.
    uitest::flushDeletes();
}
