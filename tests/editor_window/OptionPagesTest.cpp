// The article and editor option pages against a real database's options: defaults on a fresh
// database, the title choice rule, font sizes refused or kept, fonts written only when changed.
#include "core/controls/PvJvOfficeColorButton.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/framArticle.h"
#include "editor_window/framArticleEditorOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Gives each test its own temporary database with a signed-in data module and loaded options.
// Message boxes are answered by a handler that collects their text, so a refused save can be
// checked without a real dialog blocking the run.
class OptionPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        // The handler captures this and outlives the call, so the service it replaces is kept in
        // previous and put back in TearDown.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
    }
    // Undoes the program-wide hooks as well as the fixture's own objects. The tests install
    // lambdas that capture their locals, and these must not stay installed for the next test.
    void TearDown() override
    {
        pv::setMessageService(previous);
        TframArticle::OptionsSavedHandler() = {};
        PvJSetFormBroadcaster({});
        // The options were built on the data module, so they go before it.
        options.reset();
        db.reset();
    }
    // Reads the table directly instead of asking the options object, so a check sees what was
    // really written. A missing row gives an empty string, because value(0) of an empty list is a
    // default QString.
    QString stored(const QString& code) const
    {
        const QStringList rows = queryRows(
            db->connectionName(), QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = '%1'").arg(code));
        return rows.value(0);
    }

    // Declared before the data module, so it is destroyed after it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmOptions> options;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(OptionPages, ArticlePageShowsAndStoresTheDefaultsOfAFreshDatabase)
{
    TframArticle page;
    page.LoadOptions();
    EXPECT_TRUE(page.rbUseDateTime->isChecked());
    EXPECT_FALSE(page.cxchkUseTimeInDate->isChecked());
    EXPECT_TRUE(page.cxchkSyncTitleWithDate->isChecked());
    EXPECT_EQ(page.cxsePreviewLine->value(), 3);
    EXPECT_EQ(page.cxsePreviewChar->value(), 200);
    EXPECT_TRUE(page.rbWordProcessor->isChecked());
    // isHidden reports the explicit hide. The page itself is not shown here, so isVisible would be
    // false for any control and prove nothing.
    EXPECT_TRUE(page.gbDefaultEditor->isHidden());
    // Reading stored the defaults.
    EXPECT_EQ(stored("ARPREVLINE"), "3");
    EXPECT_EQ(stored("ARPREVCHAR"), "200");
    EXPECT_EQ(stored("DEF_ARTICLE_TITLE"), "1");

    // The title choice decides which of its controls can be used.
    struct Case {
        // One row per radio button: whether the two date checkboxes and the title edit should be
        // usable once it is chosen.
        QRadioButton* choice;
        bool checks, custom;
    } cases[] = {{page.rbNoTitle, false, false}, {page.rbUseDateTime, true, false}, {page.rbCustomTitle, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice->text().toStdString());
        // A click goes the way a user's choice does. The last row leaves the custom title chosen,
        // and the stored "2" below depends on that.
        c.choice->click();
        EXPECT_EQ(page.cxchkSyncTitleWithDate->isEnabled(), c.checks);
        EXPECT_EQ(page.cxchkUseTimeInDate->isEnabled(), c.checks);
        EXPECT_EQ(page.cxteJotaraName->isEnabled(), c.custom);
    }

    // Every save tells the program, changed or not, with the default editor, and then every form
    // hears that the article options changed.
    QStringList told;
    TframArticle::OptionsSavedHandler() = [&](int editor) { told << QStringLiteral("editor %1").arg(editor); };
    PvJSetFormBroadcaster([&](int msg, qintptr w, qintptr l) { told << QStringLiteral("%1 %2 %3").arg(msg).arg(w).arg(l); });
    page.cxsePreviewLine->setValue(7);
    page.cxteJotaraName->setText(QStringLiteral("Dear diary"));
    EXPECT_TRUE(page.SaveOptions());
    EXPECT_TRUE(page.SaveOptions());
    // Removed before the list it writes to goes out of scope.
    PvJSetFormBroadcaster({});
    // Two saves give two pairs, and within each pair the handler comes before the broadcast. The
    // second save changed nothing and is still reported.
    EXPECT_EQ(told, (QStringList{"editor 0", "2260 0 0", "editor 0", "2260 0 0"}));
    EXPECT_EQ(stored("ARPREVLINE"), "7");
    EXPECT_EQ(stored("DEF_ARTICLE_TITLE"), "2");
    // The title is a text option, read back through the options object after a reload and not with
    // the stored() query.
    options->ReloadTextOptions();
    QString title;
    options->GetTextOption(QStringLiteral("JOTARAINITIAL"), title, QString());
    EXPECT_EQ(title, "Dear diary");
    // A second page built from scratch proves the values come from the database and not from the
    // first page's controls.
    TframArticle again;
    again.LoadOptions();
    EXPECT_TRUE(again.rbCustomTitle->isChecked());
    EXPECT_EQ(again.cxsePreviewLine->value(), 7);
}

TEST_F(OptionPages, EditorPageRefusesBadSizesAndWritesFontsOnlyWhenChanged)
{
    // Stands in for the program's two fonts. WriteFont below records a write but leaves this array
    // alone, so ReadFont keeps answering size 10 whatever the page has saved.
    TPvQjDefaultFontInfoRec fonts[2];
    fonts[0].Name = QStringLiteral("Sans Serif");
    fonts[0].Size = 10;
    fonts[0].Color = 0;
    fonts[1].Name = QStringLiteral("Monospace");
    fonts[1].Size = 10;
    QList<std::pair<int, TPvQjDefaultFontInfoRec>> writes;
    QList<int> focused;
    TframArticleEditorOptions page;
    page.ReadFont = [&](int font) { return fonts[font]; };
    page.WriteFont = [&](int font, const TPvQjDefaultFontInfoRec& info) { writes.append({font, info}); };
    page.FocusPageCallback = [&](int id) { focused << id; };
    page.LoadOptions();
    EXPECT_FALSE(page.cxchkShowBookmark->isChecked());
    EXPECT_FALSE(page.cxchkSingleClickLink->isChecked()) << "CTRLLINK is on by default";
    EXPECT_EQ(page.cxcbArticleEditorFontSize->currentText(), "10");

    // Unchanged fonts write nothing.
    page.cxchkSingleClickLink->setChecked(true);
    EXPECT_TRUE(page.SaveOptions());
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(stored("CTRLLINK"), "0") << "single click is the inverse of CTRLLINK";

    // Bad sizes: the warning, the page asked to the front, nothing stored.
    for (const char* size : {"0", "2000", "12a"}) {
        SCOPED_TRACE(size);
        messages.clear();
        // Changed together with the bad size, to show that a refused save stores none of the page,
        // not even a valid checkbox.
        page.cxchkShowBookmark->setChecked(true);
        page.cxcbArticleEditorFontSize->setEditText(QString::fromLatin1(size));
        EXPECT_FALSE(page.SaveOptions());
        EXPECT_EQ(messages, QStringList{"The number must be between 1 and 1638."});
        EXPECT_EQ(focused.last(), 4);
        EXPECT_NE(stored("SHOWBOOKMARK"), "1");
    }
    EXPECT_TRUE(writes.isEmpty());

    // 1638 is accepted; a colour alone counts as a change.
    page.cxcbArticleEditorFontSize->setEditText(QStringLiteral("1638"));
    EXPECT_TRUE(page.SaveOptions());
    // Just one write: the second font was not touched, so it is not sent.
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].first, 0);
    EXPECT_EQ(writes[0].second.Size, 1638);
    EXPECT_EQ(stored("SHOWBOOKMARK"), "1");
    page.ArticleFontColor->SetSelectedColor(0x0000FF);
    EXPECT_TRUE(page.SaveOptions());
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1].second.Color, 0x0000FF);
    // The write carries the whole font record, so the size saved before comes along with the new
    // colour.
    EXPECT_EQ(writes[1].second.Size, 1638);
    // ReadFont would still say size 10, so this save stays silent only if the page compares with
    // what it last wrote itself.
    EXPECT_TRUE(page.SaveOptions());
    EXPECT_EQ(writes.size(), 2) << "saved again unchanged";

    // An emptied size box takes back the remembered size when it is left.
    page.show();
    page.cxcbArticleEditorFontSize->setFocus();
    page.cxcbArticleEditorFontSize->setEditText(QString());
    // Sent by hand, so the check does not depend on real focus changes between windows.
    emit page.cxcbArticleEditorFontSize->lineEdit()->editingFinished();
    EXPECT_EQ(page.cxcbArticleEditorFontSize->currentText(), "1638");
}

} // namespace
