// The insert-picture wizard: pictures from files only; the other sources say why they are not there,
// files that are not pictures are refused, and Insert needs at least one picture that still exists.
#include "common/TestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class InsertPictureWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        QImage(8, 6, QImage::Format_RGB32).save(picture);
        pvtest::writeFile(notPicture, "just text");
    }
    void TearDown() override
    {
        TfrmPvJWizardInsertAlbumPicture::SetFilePicker({});
        pv::setMessageService(previous);
    }

    pvtest::TempFolder folder;
    const QString picture = folder.file(QStringLiteral("beach.png"));
    const QString notPicture = folder.file(QStringLiteral("notes.png"));
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(InsertPictureWizard, SourcesWithoutPhotoAlbumsSayWhyAndShowNothing)
{
    int picked = 0;
    TfrmPvJWizardInsertAlbumPicture::SetFilePicker([&](QWidget*) {
        ++picked;
        return QStringList{};
    });
    for (std::uint8_t source : {2, 3, 4, 5}) {
        messages.clear();
        TPvJInsertPictureChoiceRec choice;
        EXPECT_FALSE(TfrmPvJWizardInsertAlbumPicture::Execute(nullptr, source, choice)) << int(source);
        ASSERT_EQ(messages.size(), 1) << int(source);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("not available yet"))) << int(source);
        EXPECT_TRUE(choice.Files.isEmpty());
    }
    EXPECT_EQ(picked, 0);
    // On the first page they are there, disabled, with the reason beside them.
    TfrmPvJWizardInsertAlbumPicture wizard;
    wizard.Prepare(0);
    EXPECT_TRUE(wizard.rbFromFile->isEnabled());
    EXPECT_TRUE(wizard.rbFromFile->isChecked());
    for (QRadioButton* other : {wizard.rbFromWeb, wizard.rbFromWebAlbum, wizard.rbFromPhotoTag}) {
        EXPECT_FALSE(other->isEnabled()) << other->objectName().toStdString();
        EXPECT_FALSE(other->toolTip().isEmpty());
    }
}

// "From File" picks the files at once: pictures are taken, anything else is refused by name.
TEST_F(InsertPictureWizard, FromFileTakesOnlyReadablePictures)
{
    const struct {
        const char* what;
        QStringList picked;
        int files;
        int refusals;
        bool result;
    } cases[] = {
        {"a picture", {picture}, 1, 0, true},
        {"a picture, text named .png, a missing file", {picture, notPicture, folder.file(QStringLiteral("gone.jpg"))}, 1, 1, true},
        {"only text", {notPicture}, 0, 1, false},
        {"nothing picked", {}, 0, 0, false},
    };
    for (const auto& c : cases) {
        messages.clear();
        TfrmPvJWizardInsertAlbumPicture::SetFilePicker([&](QWidget*) { return c.picked; });
        TPvJInsertPictureChoiceRec choice;
        EXPECT_EQ(TfrmPvJWizardInsertAlbumPicture::Execute(nullptr, 1, choice), c.result) << c.what;
        EXPECT_EQ(choice.Files.size(), c.files) << c.what;
        EXPECT_EQ(messages.size(), c.refusals) << c.what;
        if (c.refusals) {
            EXPECT_TRUE(messages[0].contains(QStringLiteral("notes.png"))) << c.what;
            EXPECT_FALSE(messages[0].contains(QStringLiteral("beach.png"))) << c.what;
        }
        if (c.files) {
            EXPECT_EQ(choice.Files[0], picture) << c.what;
            EXPECT_EQ(choice.Width, -1) << c.what;
            EXPECT_EQ(choice.Height, -1) << c.what;
        }
    }
}

// The wizard's pages: source, then files; Insert needs a picture that still exists; the chosen size.
TEST_F(InsertPictureWizard, PagesInsertNeedsAnExistingPictureAndKeepsTheSize)
{
    TfrmPvJWizardInsertAlbumPicture wizard;
    wizard.Prepare(0);
    EXPECT_EQ(wizard.GetActivePageIndex(), 0);
    wizard.acNext->trigger();
    EXPECT_EQ(wizard.GetActivePageIndex(), 1);
    EXPECT_TRUE(wizard.acBack->isEnabled());
    wizard.acBack->trigger();
    EXPECT_EQ(wizard.GetActivePageIndex(), 0);
    wizard.acNext->trigger();

    wizard.acNext->trigger(); // Insert with no file
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Please add at least one picture."));
    EXPECT_EQ(wizard.result(), 0);

    const QString doomed = folder.file(QStringLiteral("doomed.png"));
    QImage(4, 4, QImage::Format_RGB32).save(doomed);
    wizard.AddFiles({picture, doomed, picture});
    EXPECT_EQ(wizard.lvFiles->count(), 2); // once each
    EXPECT_FALSE(wizard.btnRemoveFile->isEnabled());
    wizard.lvFiles->item(1)->setSelected(true);
    ASSERT_TRUE(wizard.btnRemoveFile->isEnabled());
    wizard.btnRemoveFile->click();
    EXPECT_EQ(wizard.lvFiles->count(), 1);
    EXPECT_FALSE(wizard.btnRemoveFile->isEnabled());
    wizard.AddFiles({doomed});
    QFile::remove(doomed);
    wizard.cbResize->setChecked(true);
    wizard.seWidth->setValue(320);
    wizard.seHeight->setValue(240);
    wizard.acNext->trigger();
    EXPECT_EQ(wizard.result(), 1);
    const TPvJInsertPictureChoiceRec choice = wizard.Choice();
    EXPECT_EQ(choice.Files, QStringList{picture});
    EXPECT_EQ(choice.Width, 320);
    EXPECT_EQ(choice.Height, 240);
}

} // namespace
