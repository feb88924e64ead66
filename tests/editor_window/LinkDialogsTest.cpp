// The hyperlink and HTML attribute dialogs driven offscreen, alone and from the picture properties
// dialog; message boxes answered through the message service.
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"
#include "editor_window/frmPvJDlgHyperlinkEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString attr(const TPvQjHTMLPropertiesArray& props, const QString& name)
{
    TPvQjHTMLProperties p;
    p.Properties = props;
    return p.GetValue(name);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void clickOk(QWidget* dialog)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
}

class LinkDialogs : public ::testing::Test {
protected:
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
        PvJSetPictureLinkDialogs({}, {});
    }
    uitest::ThemeSandbox themes;
    QStringList messages;
};

} // namespace

TEST_F(LinkDialogs, HyperlinkValidationAndWritingBack)
{
    TPvQjHyperlinkInfoRec link;
    link.SelectionKind = 2;
    link.Text = "words";
    link.LinkKind = 255;
    link.Properties = {{"class", "c"}};
    auto* dialog = new TfrmPvJDlgHyperlinkEditor();
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Insert Hyperlink");
        EXPECT_FALSE(dialog->btnRemoveHyperlink->isEnabled());
        EXPECT_TRUE(dialog->rbLinkOriginal->isHidden());
        EXPECT_EQ(dialog->cxedDisplayText->text(), "words");
        for (const char* bad : {"", "  ", "http://", "telnet://"}) {
            typeInto(dialog->cxtedURL, bad);
            clickOk(dialog);
            EXPECT_TRUE(dialog->isVisible()) << bad;
        }
        EXPECT_EQ(messages.size(), 4);
        EXPECT_EQ(messages.value(0), "Please specify a valid hyperlink.");
        typeInto(dialog->cxtedURL, "example.org/page");
        typeInto(dialog->csedAlternateText, "tip");
        dialog->cxchkOpenNew->setChecked(true);
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->Execute(link), mrOk);
    EXPECT_FALSE(dialog->LinkRemoved);
    EXPECT_EQ(link.LinkKind, 0);
    EXPECT_EQ(link.Target, "example.org/page");
    EXPECT_EQ(link.Text, "words");
    EXPECT_EQ(attr(link.Properties, "href"), "example.org/page");
    EXPECT_EQ(attr(link.Properties, "title"), "tip");
    EXPECT_EQ(attr(link.Properties, "target"), "_blank");
    EXPECT_EQ(attr(link.Properties, "class"), "c");

    // An existing link can be removed: OK without checks.
    dialog = new TfrmPvJDlgHyperlinkEditor();
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Edit Hyperlink");
        typeInto(dialog->cxtedURL, "");
        QTest::mouseClick(dialog->btnRemoveHyperlink, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->Execute(link), mrOk);
    EXPECT_TRUE(dialog->LinkRemoved);
}

TEST_F(LinkDialogs, AttributeEditorHandsBackThePairsWithValues)
{
    TPvQjHTMLPropertiesArray attributes{{"class", "wide"}, {"id", "x"}};
    auto* dialog = new TfrmPvJDlgHTMLPropertyEditor();
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Configure attributes and JavaScript events for <img> tag");
        EXPECT_EQ(dialog->lblTagName->text(), "<img>");
        auto* grid = dialog->grdAttributes;
        ASSERT_EQ(grid->rowCount(), 3);
        grid->item(1, 1)->setText("");
        grid->setItem(2, 0, new QTableWidgetItem("onclick"));
        grid->setItem(2, 1, new QTableWidgetItem("go()"));
        EXPECT_EQ(grid->rowCount(), 4) << "a further empty row";
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->Execute(1, attributes), mrOk);
    ASSERT_EQ(attributes.size(), 2);
    EXPECT_EQ(attributes[0].Name, "class");
    EXPECT_EQ(attributes[1].Name, "onclick");
    EXPECT_EQ(attributes[1].Value, "go()");

    dialog = new TfrmPvJDlgHTMLPropertyEditor();
    uitest::whenModal([&](QWidget*) { dialog->acCancel->trigger(); });
    EXPECT_EQ(dialog->Execute(0, attributes), mrCancel);
    EXPECT_EQ(attributes.size(), 2) << "Cancel changes nothing";
}

TEST_F(LinkDialogs, PictureDialogRunsTheLinkDialogs)
{
    PvJRegisterPictureLinkDialogs();
    TPvQjArticlePictureRec picture;
    picture.Info.OriginalWidth = picture.Info.OriginalHeight = 50;
    picture.Info.Width = picture.Info.Height = 50;
    picture.Info.Link.LinkKind = 255;
    auto item = pv::makeIntf<TPvQjArticleTaskPictureItem>(picture, nullptr);
    auto* dialog = new TfrmPvJDlgPictureProperties();
    uitest::whenModal([&](QWidget*) {
        dialog->rbLinkToURL->click();
        ASSERT_TRUE(dialog->btnLinks->isEnabled());
        typeInto(dialog->cxtedURL, "http://first.example/");
        // The hyperlink dialog opens for the picture, with the address typed here.
        uitest::whenModal(
            [](QWidget* w) {
                auto* link = qobject_cast<TfrmPvJDlgHyperlinkEditor*>(w);
                ASSERT_NE(link, nullptr);
                EXPECT_FALSE(link->rbLinkOriginal->isHidden());
                EXPECT_EQ(link->cxtedURL->text(), "http://first.example/");
                EXPECT_EQ(link->cxedDisplayText->text(), "<<Selection in Document>>");
                typeInto(link->cxtedURL, "http://second.example/");
                link->cxchkOpenNew->setChecked(true);
                clickOk(link);
            },
            dialog);
        QTest::mouseClick(dialog->btnLinks, Qt::LeftButton);
        EXPECT_EQ(dialog->cxtedURL->text(), "http://second.example/");
        EXPECT_TRUE(dialog->cxchkOpenNew->isChecked());

        // The a-tag attributes through the attribute editor.
        uitest::whenModal(
            [](QWidget* w) {
                auto* editor = qobject_cast<TfrmPvJDlgHTMLPropertyEditor*>(w);
                ASSERT_NE(editor, nullptr);
                EXPECT_EQ(editor->lblTagName->text(), "<a>");
                auto* grid = editor->grdAttributes;
                grid->setItem(grid->rowCount() - 1, 0, new QTableWidgetItem("rel"));
                grid->setItem(grid->rowCount() - 2, 1, new QTableWidgetItem("nofollow"));
                clickOk(editor);
            },
            dialog);
        QTest::mouseClick(dialog->btnConfigureLink, Qt::LeftButton);

        // Removing the link in the hyperlink dialog selects "No link".
        uitest::whenModal(
            [](QWidget* w) {
                auto* link = qobject_cast<TfrmPvJDlgHyperlinkEditor*>(w);
                ASSERT_NE(link, nullptr);
                QTest::mouseClick(link->btnRemoveHyperlink, Qt::LeftButton);
            },
            dialog);
        QTest::mouseClick(dialog->btnLinks, Qt::LeftButton);
        EXPECT_TRUE(dialog->rbNoLink->isChecked());
        EXPECT_TRUE(dialog->cxtedURL->text().isEmpty());
        dialog->rbLinkToURL->click();
        typeInto(dialog->cxtedURL, "http://third.example/");
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->ShowPictureProperties(item.get()), mrOk);
    item->GetPicture(picture);
    EXPECT_EQ(picture.Info.Link.LinkKind, 0);
    EXPECT_EQ(attr(picture.Info.Link.Properties, "href"), "http://third.example/");
    EXPECT_EQ(attr(picture.Info.Link.Properties, "rel"), "nofollow");
}
