// The hyperlink and HTML attribute dialogs driven offscreen, alone and from the picture properties
// dialog; message boxes answered through the message service.
#include "core/ui/PvJLibDlg.h"
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/UiTestSupport.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"
#include "editor_window/frmPvJDlgHyperlinkEditor.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QStackedWidget>
#include <QUrl>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Looks the name up through the program's own property class instead of a second search written
// here. The tests below expect an empty string for an attribute that was dropped.
QString attr(const TPvQjHTMLPropertiesArray& props, const QString& name)
{
    TPvQjHTMLProperties p;
    p.Properties = props;
    return p.GetValue(name);
}

// Selecting everything first makes the first key replace the old text. An empty `text` sends no
// key at all, so the box then keeps its contents.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Finds the button by its object name, so one helper serves every dialog here that has a "btnOK"
// child. A dialog without one would give a null pointer.
void clickOk(QWidget* dialog)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
}

// The row of a property grid with that name, -1 when there is none.
int rowNamed(QTableWidget* grid, const QString& name)
{
    // A table cell without an item yields null, hence the check before reading its text. Names
    // must match exactly, including case, and the first match wins.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0) && grid->item(row, 0)->text() == name)
            return row;
    return -1;
}

// Shared ground for the dialog tests: the resource library is loaded once for the suite, and each
// test gets its own message handler, which records the text and answers OK. Tests can therefore
// check which boxes came up without one ever blocking the run.
class LinkDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to be set before the library is loaded by name.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvLkSystemRes"));
    }
    void SetUp() override
    {
        // The handler captures the fixture, so TearDown has to take it out before the fixture is
        // destroyed.
        pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        // Pending deletes run first, while the message handler is still installed. The picture
        // link hooks are emptied last, so that a test which registers them doesn't change the next
        // one.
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
    // With 255 as the kind, the properties decide how the dialog opens. There is no "href" among
    // them here, so it is an insertion and there is nothing to remove.
    link.LinkKind = 255;
    link.Properties = {{"class", "c"}};
    auto* dialog = new TfrmPvJDlgHyperlinkEditor();
    // The callback must be set up before Execute, which doesn't return until the dialog is closed.
    // All the clicking happens inside that call.
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Insert Hyperlink");
        EXPECT_FALSE(dialog->btnRemoveHyperlink->isEnabled());
        EXPECT_TRUE(dialog->rbLinkOriginal->isHidden());
        EXPECT_EQ(dialog->cxedDisplayText->text(), "words");
        // An empty address, blanks and a scheme with nothing after it are each refused. The dialog
        // stays open and shows one message a time, which makes four.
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
    // Read after Execute has returned, so the dialog must outlive its own modal run. Pending
    // deletes are flushed only in TearDown.
    EXPECT_FALSE(dialog->LinkRemoved);
    EXPECT_EQ(link.LinkKind, 0);
    EXPECT_EQ(link.Target, "example.org/page");
    EXPECT_EQ(link.Text, "words");
    // The alternate text becomes "title" and the check box becomes "target" with "_blank".
    // "class", which this dialog has no box for, passes through unchanged.
    EXPECT_EQ(attr(link.Properties, "href"), "example.org/page");
    EXPECT_EQ(attr(link.Properties, "title"), "tip");
    EXPECT_EQ(attr(link.Properties, "target"), "_blank");
    EXPECT_EQ(attr(link.Properties, "class"), "c");

    // An existing link can be removed: OK without checks.
    dialog = new TfrmPvJDlgHyperlinkEditor();
    // The same record is used again. It now holds the "href" written by the first run, so the
    // dialog opens for editing.
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Edit Hyperlink");
        typeInto(dialog->cxtedURL, "");
        QTest::mouseClick(dialog->btnRemoveHyperlink, Qt::LeftButton);
    });
    EXPECT_EQ(dialog->Execute(link), mrOk);
    EXPECT_TRUE(dialog->LinkRemoved);
}

TEST_F(LinkDialogs, KindsAndBoxButtonsShowPictures)
{
    auto* dialog = new TfrmPvJDlgHyperlinkEditor();
    // The loop addresses four rows by number, so another count has to end the test here.
    ASSERT_EQ(dialog->dxnbLinkType->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(dialog->dxnbLinkType->item(i)->icon().isNull()) << i;
        dialog->SelectKind(i);
        EXPECT_FALSE(dialog->imgHeader->pixmap().isNull()) << i;
    }
    EXPECT_FALSE(dialog->btnBrowseFile->icon().isNull());
    EXPECT_FALSE(dialog->btnListBookmarks->icon().isNull());
    // This dialog was never executed, so the test deletes it itself.
    delete dialog;
}

TEST_F(LinkDialogs, HyperlinksButtonFillsTheLinkFromTheLinkLibrary)
{
    // A new link takes a web address from the clipboard. Text left there by something else would
    // fill the box that the cancelled case expects to be empty.
    QApplication::clipboard()->clear();
    auto* plain = new TfrmPvJDlgHyperlinkEditor();
    // No link library installed: in sight, disabled, with its reason.
    EXPECT_FALSE(plain->btnLinkArchive->isHidden());
    EXPECT_FALSE(plain->btnLinkArchive->isEnabled());
    EXPECT_EQ(plain->btnLinkArchive->toolTip(), "The link library comes with blog publishing.");
    delete plain;

    QWidget* owner = nullptr;
    // The picker reads this by reference, so each case can switch between choosing and cancelling
    // without installing a new picker.
    bool choose = true;
    PvJSetLinkLibraryPicker([&](QWidget* o, QString& address, QString& title) {
        owner = o;
        // Cancelling returns false before either string is touched; the dialog must then leave its
        // own boxes as they were.
        if (!choose)
            return false;
        address = QStringLiteral("https://roads.example/pass");
        title = QStringLiteral("Mountain pass");
        return true;
    });
    struct Case {
        int selectionKind;
        QString text;
        bool choose;
        QString url;
        QString display;
        const char* focus; // the box that gets the focus with its text selected
    };
    // Shown in place of the text for selection kind 1, as in the case with two lines.
    const QString whole = QStringLiteral("<<Selection in Document>>");
    // The title from the library is used only when the display text is empty or blank, so "mine"
    // stays. Focus goes to the display text, except for the whole selection, where it goes to the
    // address. The last case cancels and expects both boxes empty.
    const Case cases[] = {
        {2, "", true, "https://roads.example/pass", "Mountain pass", "display"},
        {2, "  ", true, "https://roads.example/pass", "Mountain pass", "display"},
        {2, "mine", true, "https://roads.example/pass", "mine", "display"},
        {1, "two\nlines", true, "https://roads.example/pass", whole, "url"},
        {2, "", false, "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.choose ? " chosen" : " cancelled"));
        auto* dialog = new TfrmPvJDlgHyperlinkEditor();
        TPvQjHyperlinkInfoRec link;
        link.SelectionKind = std::uint8_t(c.selectionKind);
        link.Text = c.text;
        link.LinkKind = 255;
        // Prepare and show are used in place of Execute, so no modal loop runs and the test can
        // click and check in sequence. It also has to delete the dialog itself.
        dialog->Prepare(link);
        dialog->show();
        EXPECT_TRUE(dialog->btnLinkArchive->isVisible());
        choose = c.choose;
        // Cleared for each case, so the check after the click proves that this click called the
        // picker and passed the dialog as owner.
        owner = nullptr;
        QTest::mouseClick(dialog->btnLinkArchive, Qt::LeftButton);
        EXPECT_EQ(owner, dialog);
        EXPECT_EQ(dialog->cxtedURL->text(), c.url);
        EXPECT_EQ(dialog->cxedDisplayText->text().trimmed(), c.display);
        if (c.focus) {
            // The QByteArray makes this a comparison of text; two plain char pointers would be
            // compared by address.
            QLineEdit* focused = QByteArray(c.focus) == "display" ? dialog->cxedDisplayText : dialog->cxtedURL;
            EXPECT_EQ(dialog->focusWidget(), focused);
            EXPECT_EQ(focused->selectedText(), focused->text());
        }
        delete dialog;
    }
    // The picker refers to local variables of this test, so it is removed before they go.
    PvJSetLinkLibraryPicker({});
}

TEST_F(LinkDialogs, AttributeEditorHandsBackThePairsWithValues)
{
    // "width" is the picture dialog's own and "bogus" no attribute of img: both are dropped on OK.
    TPvQjHTMLPropertiesArray attributes{{"class", "wide"}, {"id", "x"}, {"WIDTH", "5"}, {"bogus", "1"}, {"onclick", "go()"}};
    auto* dialog = new TfrmPvJDlgHTMLPropertyEditor();
    uitest::whenModal([&](QWidget*) {
        // The tag comes from the first argument of Execute below: 1 gives img. The tests that edit
        // a link's attributes pass 0.
        EXPECT_EQ(dialog->windowTitle(), "Configure attributes and JavaScript events for <img> tag");
        EXPECT_EQ(dialog->lblTagName->text(), "<img>");
        EXPECT_EQ(dialog->cxpcType->tabText(0), "Attibutes");
        EXPECT_EQ(dialog->cxpcType->tabText(1), "Events");
        auto* grid = dialog->grdAttributes;
        // These belong to the picture dialog, which has its own fields for them, so the grid must
        // not offer them a second time.
        for (const char* gone : {"src", "width", "height", "alt", "align", "border", "hspace", "vspace", "title"})
            EXPECT_EQ(rowNamed(grid, gone), -1) << gone;
        ASSERT_GE(rowNamed(grid, "class"), 0);
        EXPECT_EQ(grid->item(rowNamed(grid, "class"), 1)->text(), "wide");
        EXPECT_EQ(grid->item(rowNamed(grid, "id"), 1)->text(), "x");
        EXPECT_EQ(rowNamed(grid, "bogus"), -1);
        EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable) << "names are fixed";
        const int onclick = rowNamed(dialog->grdEvents, "onclick");
        ASSERT_GE(onclick, 0);
        EXPECT_EQ(dialog->grdEvents->item(onclick, 1)->text(), "go()");
        // Emptying a value removes the attribute, and filling an empty row adds it. So "id" is
        // missing from the result, while "style" and "onload" are new in it.
        grid->item(rowNamed(grid, "id"), 1)->setText("");
        grid->item(rowNamed(grid, "style"), 1)->setText("margin: 0");
        dialog->grdEvents->item(rowNamed(dialog->grdEvents, "onload"), 1)->setText("ready()");
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->Execute(1, attributes), mrOk);
    // Attributes in table order, then events.
    const TPvQjHTMLPropertiesArray expected{{"class", "wide"}, {"style", "margin: 0"}, {"onclick", "go()"}, {"onload", "ready()"}};
    // The order is that of the tables, not of the edits or of the list passed in. The size is
    // asserted first because the loop indexes both lists.
    ASSERT_EQ(attributes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(attributes[i].Name, expected[i].Name) << i;
        EXPECT_EQ(attributes[i].Value, expected[i].Value) << i;
    }

    dialog = new TfrmPvJDlgHTMLPropertyEditor();
    // Uses the cancel action in place of the button. The list holds four pairs from the first run
    // and must still hold four.
    uitest::whenModal([&](QWidget*) { dialog->acCancel->trigger(); });
    EXPECT_EQ(dialog->Execute(0, attributes), mrCancel);
    EXPECT_EQ(attributes.size(), expected.size()) << "Cancel changes nothing";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(LinkDialogs, AttributeWithFixedValuesIsChosenFromAList)
{
    TPvQjHTMLPropertiesArray attributes{{"href", "http://example.org/"}};
    auto* dialog = new TfrmPvJDlgHTMLPropertyEditor();
    uitest::whenModal([&](QWidget*) {
        auto* grid = dialog->grdAttributes;
        // The hyperlink dialog has its own boxes for the address and the title, so neither has a
        // row here.
        EXPECT_EQ(rowNamed(grid, "href"), -1);
        EXPECT_EQ(rowNamed(grid, "title"), -1);
        const int target = rowNamed(grid, "target");
        ASSERT_GE(target, 0);
        // The list starts with an empty entry, which lets the user take a choice back. "name" has
        // no fixed values, so its list is empty and its cell isn't limited to a choice.
        EXPECT_EQ(dialog->Data().ValueList("target"), (QStringList{"", "_blank", "_parent", "_self", "_top"}));
        EXPECT_TRUE(dialog->Data().ValueList("name").isEmpty());
        // The drop-down exists only while its cell is being edited, so the cell is made current
        // and opened before the box is looked up.
        grid->setCurrentCell(target, 1);
        grid->editItem(grid->item(target, 1));
        auto* box = grid->findChild<QComboBox*>("cbValueList");
        ASSERT_NE(box, nullptr) << "a drop-down of the allowed values";
        // findText gives -1 for a missing entry, and that index would leave the box with nothing
        // selected.
        ASSERT_GE(box->findText("_blank"), 0);
        box->setCurrentIndex(box->findText("_blank"));
        grid->setCurrentCell(rowNamed(grid, "name"), 1); // leaving the cell commits it
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->Execute(0, attributes), mrOk);
    // The result replaces the list passed in and is not merged with it: one pair went in, and a
    // different one came out.
    ASSERT_EQ(attributes.size(), 1) << "href is the link dialog's own";
    EXPECT_EQ(attributes[0].Name, "target");
    EXPECT_EQ(attributes[0].Value, "_blank");
}

TEST_F(LinkDialogs, PictureDialogRunsTheLinkDialogs)
{
    // Connects the picture dialog to the hyperlink and attribute dialogs. It has to run before the
    // buttons are clicked; TearDown disconnects them again.
    PvJRegisterPictureLinkDialogs();
    TPvQjArticlePictureRec picture;
    picture.Info.OriginalWidth = picture.Info.OriginalHeight = 50;
    picture.Info.Width = picture.Info.Height = 50;
    // The picture starts without a link, so the URL option has to be chosen before the links
    // button can be used.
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
                // The picture dialog is modal already, so it is passed as the second argument to
                // tell it from the window expected here. The cast then proves that the right
                // dialog came up.
                auto* link = qobject_cast<TfrmPvJDlgHyperlinkEditor*>(w);
                ASSERT_NE(link, nullptr);
                EXPECT_FALSE(link->rbLinkOriginal->isHidden());
                EXPECT_EQ(link->cxtedURL->text(), "http://first.example/");
                // A picture has no words to show, so the display box holds the fixed text for a
                // selection.
                EXPECT_EQ(link->cxedDisplayText->text(), "<<Selection in Document>>");
                typeInto(link->cxtedURL, "http://second.example/");
                link->cxchkOpenNew->setChecked(true);
                clickOk(link);
            },
            dialog);
        QTest::mouseClick(dialog->btnLinks, Qt::LeftButton);
        // The click returns only after the inner dialog has closed, so its results can be read at
        // once.
        EXPECT_EQ(dialog->cxtedURL->text(), "http://second.example/");
        EXPECT_TRUE(dialog->cxchkOpenNew->isChecked());

        // The a-tag attributes through the attribute editor.
        uitest::whenModal(
            [](QWidget* w) {
                auto* editor = qobject_cast<TfrmPvJDlgHTMLPropertyEditor*>(w);
                ASSERT_NE(editor, nullptr);
                // The editor opens for the link's tag, not for the picture's.
                EXPECT_EQ(editor->lblTagName->text(), "<a>");
                auto* grid = editor->grdAttributes;
                ASSERT_GE(rowNamed(grid, "rel"), 0);
                // Set before the link is removed and typed anew further down; the end of the test
                // expects it to survive both.
                grid->item(rowNamed(grid, "rel"), 1)->setText("nofollow");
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
        // Removal shows in the outer dialog at once: "No link" is selected and the address is
        // emptied. Choosing the URL option again then starts from an empty box.
        EXPECT_TRUE(dialog->rbNoLink->isChecked());
        EXPECT_TRUE(dialog->cxtedURL->text().isEmpty());
        dialog->rbLinkToURL->click();
        typeInto(dialog->cxtedURL, "http://third.example/");
        clickOk(dialog);
    });
    ASSERT_EQ(dialog->ShowPictureProperties(item.get()), mrOk);
    // The outcome is read back from the item, which is what the dialog was given to change. The
    // kind goes from 255 to 0, the address is the third one typed, and "rel" is still there.
    item->GetPicture(picture);
    EXPECT_EQ(picture.Info.Link.LinkKind, 0);
    EXPECT_EQ(attr(picture.Info.Link.Properties, "href"), "http://third.example/");
    EXPECT_EQ(attr(picture.Info.Link.Properties, "rel"), "nofollow");
}

// Tests the static rules alone, so no fixture, dialog or message handler is needed.
TEST(HyperlinkRules, EmailTargetsKeepTheirSubjectWhole)
{
    struct Case {
        QString recipient, subject, target;
    };
    // The subject is percent-encoded so that its own signs can't be read as part of the link: "&"
    // becomes %26, and "%" becomes %25 so that decoding restores it. "ü" takes two bytes in UTF-8,
    // hence %C3%BC. An empty subject still writes "?subject=", and a "MAILTO:" already present is
    // kept as written and not doubled.
    const Case cases[] = {
        {"a@example.org", "Q&A", "mailto:a@example.org?subject=Q%26A"},
        {"a@example.org", "", "mailto:a@example.org?subject="},
        {"MAILTO:a@example.org", "Hi there", "MAILTO:a@example.org?subject=Hi%20there"},
        {"a@example.org", "50% ?=#", "mailto:a@example.org?subject=50%25%20%3F%3D%23"},
        {"a@example.org", "Grüße", "mailto:a@example.org?subject=Gr%C3%BC%C3%9Fe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PvJHyperlinkRules::BuildEmailTarget(c.recipient, c.subject), c.target) << c.subject.toStdString();
        QString recipient, subject;
        // Splitting must give back the plain subject. The recipient is checked through the rebuilt
        // target, which has to equal the first one.
        PvJHyperlinkRules::SplitEmailTarget(c.target, recipient, subject);
        EXPECT_EQ(subject, c.subject) << c.target.toStdString();
        EXPECT_EQ(PvJHyperlinkRules::BuildEmailTarget(recipient, subject), c.target);
    }
    // Links written before subjects were encoded: the rest after "?subject=" is still one subject.
    QString recipient, subject;
    PvJHyperlinkRules::SplitEmailTarget("mailto:b@example.org?subject=Q&A", recipient, subject);
    EXPECT_EQ(recipient, "b@example.org");
    EXPECT_EQ(subject, "Q&A");
    PvJHyperlinkRules::SplitEmailTarget("mailto:b@example.org", recipient, subject);
    EXPECT_EQ(recipient, "mailto:b@example.org") << "without a subject the whole text is the recipient";
    EXPECT_EQ(subject, "");
}

TEST(HyperlinkRules, WebFilesAndClipboard)
{
    for (const char* bare : {"", " ", "http://", "https://", "ftp://", "gopher://", "mms://", "news://", "wais://",
                             " telnet:// "})
        EXPECT_TRUE(PvJHyperlinkRules::IsBareWebLink(bare)) << bare;
    // The limits of the rule: one character after the scheme is enough, a scheme in capitals isn't
    // recognised as bare, and "mailto:" is not among the web schemes.
    for (const char* good : {"example.org", "http://x", "HTTP://", "mailto:"})
        EXPECT_FALSE(PvJHyperlinkRules::IsBareWebLink(good)) << good;

    // Only the first line counts, without the blanks or the carriage return around it, and it must
    // have a web scheme. An address on the second line is not searched for, and "example.org"
    // alone is no candidate.
    const struct {
        const char* clipboard;
        const char* candidate;
    } clips[] = {{"  http://a.example/x  ", "http://a.example/x"},
                 {"https://b.example/\r\nsecond line", "https://b.example/"},
                 {"first\nhttp://c.example/", ""},
                 {"example.org", ""}};
    for (const auto& c : clips)
        EXPECT_EQ(PvJHyperlinkRules::ClipboardCandidate(c.clipboard), c.candidate) << c.clipboard;

    // Each pair is a page and its row in the navigation list. The two orders differ: page 1 is row
    // 3 and page 3 is row 1. Numbers outside the pages, here 4 and 255, fall back to row 0, so the
    // way back is checked only below 4.
    const int navigation[][2] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}, {4, 0}, {255, 0}};
    for (const auto& n : navigation) {
        EXPECT_EQ(PvJHyperlinkRules::NavigationIndexOf(n[0]), n[1]) << n[0];
        if (n[0] < 4)
            EXPECT_EQ(PvJHyperlinkRules::PageOfNavigationIndex(n[1]), n[0]);
    }

    // File links are real file URLs: spaces and "#" encoded, and back to the same path.
    pvtest::TempFolder folder;
    // An unencoded "#" would start the fragment of a URL and cut the path short, so the name
    // contains one, along with blanks. The file is really written because LocalPathOf answers only
    // for files that exist.
    const QString path = folder.file("my notes #1.txt");
    ASSERT_TRUE(pvtest::writeFile(path, "x"));
    const QString url = PvJHyperlinkRules::FileTarget(path);
    EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
    EXPECT_FALSE(url.contains(' '));
    EXPECT_FALSE(url.contains('#'));
    EXPECT_EQ(QUrl(url).toLocalFile(), path);
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf(url), path);
    // Both functions accept either form. A plain path comes back as it is, and a file URL is not
    // encoded a second time.
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf(path), path);
    EXPECT_EQ(PvJHyperlinkRules::FileTarget(url), url);
    // An empty result means there is no such local file, whether it was asked for by path or by
    // URL. Folders and web addresses give the same answer.
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf(folder.file("missing.txt")), "");
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf(QUrl::fromLocalFile(folder.file("missing.txt")).toString()), "");
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf(folder.path()), "") << "a folder is no file";
    EXPECT_EQ(PvJHyperlinkRules::LocalPathOf("http://example.org/a.txt"), "");
    // The "#" is added only where it is missing, so applying the rule twice changes nothing.
    EXPECT_EQ(PvJHyperlinkRules::BookmarkTarget("#top"), "#top");
    EXPECT_EQ(PvJHyperlinkRules::BookmarkTarget("top"), "#top");
}

TEST_F(LinkDialogs, ExistingLinksOpenOnTheirPageAndWriteBackTheSameTarget)
{
    pvtest::TempFolder folder;
    const QString file = folder.file("a b.txt");
    ASSERT_TRUE(pvtest::writeFile(file, "x"));
    // Fully encoded, as the dialog writes it: the blank in "a b.txt" becomes %20. Otherwise the
    // comparison with the written target would fail on an unchanged link.
    const QString fileUrl = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    struct Case {
        QString href;
        int page, navigation;
        QString header;
        bool openNewShown;
    };
    // The page follows from the address alone, since each case starts with kind 255. Page and
    // navigation row are given separately because their orders differ.
    const Case cases[] = {
        {"http://example.org/", 0, 0, "Web", true},
        {fileUrl, 1, 3, "File", false},
        {"#chapter", 2, 2, "Bookmark", true},
        {"mailto:a@example.org?subject=Q%26A", 3, 1, "Email", false},
    };
    for (const Case& c : cases) {
        TPvQjHyperlinkInfoRec link;
        link.SelectionKind = 2;
        link.Text = "shown";
        link.LinkKind = 255;
        // "_top" is neither empty nor the "_blank" that the check box writes. It therefore shows
        // whether a target set elsewhere survives: it must where the box is shown, and is dropped
        // where the box is hidden.
        link.Properties = {{"href", c.href}, {"target", "_top"}};
        auto* dialog = new TfrmPvJDlgHyperlinkEditor();
        uitest::whenModal([&](QWidget*) {
            EXPECT_EQ(dialog->windowTitle(), "Edit Hyperlink");
            EXPECT_EQ(dialog->cxpcLinkType->currentIndex(), c.page);
            EXPECT_EQ(dialog->dxnbLinkType->currentRow(), c.navigation);
            EXPECT_EQ(dialog->dxnbLinkType->item(c.navigation)->data(Qt::UserRole).toInt(), 1);
            EXPECT_EQ(dialog->lblHyperlinkHeader->text(), c.header);
            // isHidden tells whether the box itself was hidden, whatever the state of its parents;
            // isVisible would depend on them too.
            EXPECT_EQ(dialog->cxchkOpenNew->isHidden(), !c.openNewShown);
            // The target is split over the two boxes, with the subject decoded: %26 shows as "&".
            if (c.page == 3) {
                EXPECT_EQ(dialog->cxedEmailAddress->text(), "a@example.org");
                EXPECT_EQ(dialog->cxtedSubject->text(), "Q&A");
                EXPECT_EQ(dialog->focusWidget(), dialog->cxedEmailAddress);
            }
            if (c.page == 2)
                EXPECT_EQ(dialog->cxbedBookmark->text(), "#chapter");
            // Nothing is edited, so the checks after this compare a pure round trip from address
            // to boxes and back.
            clickOk(dialog);
        });
        ASSERT_EQ(dialog->Execute(link), mrOk) << c.href.toStdString();
        EXPECT_EQ(link.LinkKind, c.page);
        EXPECT_EQ(link.Target, c.href);
        EXPECT_EQ(attr(link.Properties, "href"), c.href);
        EXPECT_EQ(attr(link.Properties, "target"), c.openNewShown ? "_top" : "") << "a hidden check box drops it";
        EXPECT_EQ(link.Text, "shown");
        // Deletes the finished dialog now, so that it isn't still around when the next case waits
        // for its own.
        uitest::flushDeletes();
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkDialogs, EachKindRefusesItsBadValueAndBuildsItsTarget)
{
    pvtest::TempFolder folder;
    const QString file = folder.file("report.txt");
    ASSERT_TRUE(pvtest::writeFile(file, "x"));
    // The second line is there to show that only the first is taken as the address.
    QApplication::clipboard()->setText("http://clip.example/page\nmore");
    struct Case {
        int navigation;
        // Each step fills the boxes of its page: `bad` with a value that OK must refuse, `good`
        // with one it must accept in the same dialog. `navigation` is the row in the list, not the
        // page number.
        std::function<void(TfrmPvJDlgHyperlinkEditor*)> bad, good;
        QString message, target;
    };
    const Case cases[] = {
        {3, [&](auto* d) { typeInto(d->cxbedLocalFile, folder.file("missing.txt")); },
         [&](auto* d) { typeInto(d->cxbedLocalFile, file); }, "Please specify a valid file path.",
         QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)},
        {2, [](auto* d) { typeInto(d->cxbedBookmark, "  "); },
         [](auto* d) {
             // The list button offers the entry's bookmarks; the second is picked.
             uitest::whenModal(
                 [](QWidget* w) {
                     // Row 1 is the second bookmark. The provider gives the bare name "second",
                     // and the link gets "#second".
                     auto* list = qobject_cast<TfrmPvJDlgListBookmark*>(w);
                     ASSERT_NE(list, nullptr);
                     ASSERT_EQ(list->lbBookmarks->count(), 2);
                     list->lbBookmarks->setCurrentRow(1);
                     list->acOk->trigger();
                 },
                 d);
             QTest::mouseClick(d->btnListBookmarks, Qt::LeftButton);
         },
         "Please specify a valid bookmark.", "#second"},
        {1, [](auto* d) { typeInto(d->cxedEmailAddress, "mailto://"); },
         [](auto* d) {
             // Typed without a scheme; "mailto:" is added when the target is built, and the
             // subject is encoded.
             typeInto(d->cxedEmailAddress, "c@example.org");
             typeInto(d->cxtedSubject, "Q&A");
         },
         "Please specify a valid email address.", "mailto:c@example.org?subject=Q%26A"},
        {0, [](auto* d) { typeInto(d->cxtedURL, "https://"); }, [](auto* d) { typeInto(d->cxtedURL, "example.org"); },
         "Please specify a valid hyperlink.", "example.org"},
    };
    for (const Case& c : cases) {
        messages.clear();
        TPvQjHyperlinkInfoRec link;
        // No selection and no text, so the link has to take its visible words from somewhere; the
        // last check shows that it takes the target.
        link.SelectionKind = 0;
        link.LinkKind = 255;
        auto* dialog = new TfrmPvJDlgHyperlinkEditor();
        // Supplies the names for the list button, so it has to be set before Execute opens the
        // dialog.
        dialog->BookmarkProvider = [](QStringList& names) { names = {"first", "second"}; };
        uitest::whenModal([&](QWidget*) {
            EXPECT_EQ(dialog->windowTitle(), "Insert Hyperlink");
            EXPECT_EQ(dialog->cxtedURL->text(), "http://clip.example/page") << "the clipboard's address";
            // Clicks the row itself in place of calling SelectKind, so the path from the mouse to
            // the page is tested too. Item views take mouse events on their viewport, and the
            // position is given in its coordinates.
            QTest::mouseClick(dialog->dxnbLinkType->viewport(), Qt::LeftButton, {},
                              dialog->dxnbLinkType->visualItemRect(dialog->dxnbLinkType->item(c.navigation)).center());
            EXPECT_EQ(dialog->cxpcLinkType->currentIndex(), PvJHyperlinkRules::PageOfNavigationIndex(c.navigation));
            c.bad(dialog);
            // A refusal must keep the dialog open and show exactly one message, the one for this
            // kind. The same dialog must then accept the good value.
            clickOk(dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(messages, QStringList{c.message});
            c.good(dialog);
            clickOk(dialog);
        });
        ASSERT_EQ(dialog->Execute(link), mrOk) << c.message.toStdString();
        // What is stored is the page number: row 3 of the navigation list, for files, gives kind
        // 1.
        EXPECT_EQ(link.LinkKind, PvJHyperlinkRules::PageOfNavigationIndex(c.navigation));
        EXPECT_EQ(attr(link.Properties, "href"), c.target);
        EXPECT_EQ(link.Text, c.target) << "an empty display text shows the target";
        uitest::flushDeletes();
    }
    // The clipboard is shared by the whole process, so an address left here would turn up in the
    // next new link.
    QApplication::clipboard()->clear();
}
