// The base forms driven as a person would: keys, clicks, page flow, placement.
#include "UiTestSupport.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/PvWidgets.h"
#include "core/ui/frmPvQjDialog.h"
#include "core/ui/frmPvQjWizard.h"
#include "core/ui/frmTask.h"
#include "platform/ColorsGui.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Dialog and wizard tests queue a person's input with uitest::whenModal and then enter the modal
// call, which returns once that input has ended the form. The other tests call the forms' methods
// directly and read back actions, labels, palettes and stored placement. The small subclasses
// supply what the base forms leave open: buttons, page descriptions and a settings name. A form
// that was closed goes away by deferred deletion, so uitest::flushDeletes must run before a test
// checks that it is gone; a form that was never shown is deleted by hand.
class BaseForms : public ::testing::Test {
protected:
    uitest::ThemeSandbox sandbox;
};

// Gives OK a button but Cancel only its action, so Escape is the way this dialog reaches mrCancel.
// Nothing is connected to acOk here, so ending with mrOk is left to the library classes, while
// cancelling is the subclass's own job.
class OkCancelDialog : public TfrmPvQjDialog {
public:
    OkCancelDialog()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        ok = new pv::ActionButton(acOk, this);
        // The modal callback receives a plain QWidget and finds the button by this name.
        ok->setObjectName("ok");
        layout->addWidget(ok);
        connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    }
    QLineEdit* edit;
    pv::ActionButton* ok;
};

TEST_F(BaseForms, DialogEndsWithOkOrWithCancelOnEscape)
{
    // QPointer turns null when the dialog is destroyed, so the test can tell a closed dialog from
    // a freed one without touching a dangling pointer.
    QPointer<OkCancelDialog> dialog = new OkCancelDialog();
    EXPECT_EQ(dialog->ok->text(), QStringLiteral("&OK"));
    // Queued before ShowModal, because that call does not return until something has ended the
    // dialog.
    uitest::whenModal([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton); });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isNull()) << "what the user chose is still readable after the run";
    uitest::flushDeletes();
    EXPECT_TRUE(dialog.isNull()) << "a closed form frees itself";

    // Escape from inside an edit box closes the dialog with Cancel.
    dialog = new OkCancelDialog();
    uitest::whenModal([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        QTest::keyClicks(edit, "abc");
        // The key is sent to the edit, not to the dialog, so it has to get past the child widget
        // before the form can act on it.
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    uitest::flushDeletes();
    EXPECT_TRUE(dialog.isNull());
}

// Adds two pages behind the base form's page 0, so the valid indexes are 0, 1 and 2. The overrides
// describe the page to go to in PageInfo and then hand the record to the base class; visits logs
// which page each move started from.
class RecordWizard : public TfrmPvQjWizard {
public:
    RecordWizard()
    {
        for (int i = 1; i <= 2; ++i) {
            auto* page = new QWidget();
            page->setObjectName(QStringLiteral("page%1").arg(i));
            auto* layout = new QVBoxLayout(page);
            layout->addWidget(new QLineEdit(page));
            AddPage(page);
        }
        // Tag 1 singles out this page for ApplyPageColors: it turns white, while the untagged
        // pages 0 and 2 take the theme's light background.
        pv::setWidgetTag(Page(1), 1);
        connect(acNext, &QAction::triggered, this, [this] {
            // The same action serves as Next and Finish. Without this test, GoNext on page 2 would
            // have DoNextPage describe page 3, which was never added.
            if (IsActivePage(2))
                CloseWithOk();
            else
                GoNext();
        });
        connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
        connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
        InitThemeClient();
    }
    // When false, DoNextPage logs the visit but leaves PageInfo as it arrived, which shows what
    // the wizard does with a record nobody filled in.
    bool describeSelf = true;
    QStringList visits;

protected:
    // Fields in order: enabled, caption kind, own caption, visible. The own caption can stay empty
    // because the kinds used here, 1 and 2, bring fixed captions.
    static TPvQjBackButtonPropertiesRec button(bool enabled, std::uint8_t kind)
    {
        return {enabled, kind, QString(), true};
    }
    // PageIndex is the page being left. Leaving 0 therefore sets PageInfo.PageIndex to 1 and the
    // title to "Step 1". The base call comes last so that it receives the completed record.
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override
    {
        visits << QStringLiteral("next from %1").arg(PageIndex);
        if (describeSelf) {
            PageInfo.PageIndex = PageIndex + 1;
            PageInfo.Title = QStringLiteral("Step %1").arg(PageIndex + 1);
            PageInfo.Description = QStringLiteral("Page %1").arg(PageIndex + 1);
            PageInfo.BackButton = button(true, 1);
            // Leaving page 0 gives kind 1, "&Next"; leaving page 1 gives 1 + 1 == 2 and so kind 2,
            // "&Finish".
            PageInfo.NextButton = button(true, PageIndex + 1 == 2 ? 2 : 1);
            PageInfo.CancelButton = button(true, 2);
            // Looked up on the page about to be shown, not on the current one, so that typing can
            // start there at once.
            PageInfo.FocusControl = Page(PageIndex + 1)->findChild<QLineEdit*>();
        }
        TfrmPvQjWizard::DoNextPage(PageIndex, PageInfo);
    }
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override
    {
        visits << QStringLiteral("back from %1").arg(PageIndex);
        PageInfo.PageIndex = PageIndex - 1;
        PageInfo.Title = QStringLiteral("Step %1").arg(PageIndex - 1);
        // Going back from 2 lands on 1 and keeps Back enabled; going back from 1 lands on 0, where
        // there is nothing further back, and disables it.
        PageInfo.BackButton = button(PageIndex - 1 > 0, 1);
        PageInfo.NextButton = button(true, 1);
        PageInfo.CancelButton = button(true, 1);
        TfrmPvQjWizard::DoBackPage(PageIndex, PageInfo);
    }
};

TEST_F(BaseForms, WizardPagesFlowWithNextBackAndFinish)
{
    auto* wizard = new RecordWizard();
    EXPECT_FALSE(wizard->cxpcWizardPage->tabBar()->isVisible());
    EXPECT_TRUE(wizard->lblPageMainTitle->font().bold());
    EXPECT_GE(wizard->minimumHeight(), 402);
    QStringList seen;
    // Capturing seen by reference works because Execute returns only after these clicks have
    // finished the wizard, while seen is still in scope.
    uitest::whenModal([&seen](QWidget* w) {
        // RecordWizard declares no Q_OBJECT, so qobject_cast cannot name it; the static_cast
        // relies on this wizard being the modal window that is up.
        auto* wz = static_cast<RecordWizard*>(w);
        auto* next = wz->findChild<QPushButton*>("btnNext");
        auto* back = wz->findChild<QPushButton*>("btnBack");
        QTest::mouseClick(next, Qt::LeftButton);
        seen << wz->lblPageMainTitle->text() << next->text() << QString::number(wz->GetActivePageIndex());
        // focusWidget() names the child holding the focus within this window, so the check does
        // not need the window to be the active one.
        EXPECT_EQ(wz->focusWidget(), wz->Page(1)->findChild<QLineEdit*>());
        QTest::mouseClick(next, Qt::LeftButton);
        seen << wz->lblPageMainTitle->text() << next->text() << wz->btnClose->text();
        QTest::mouseClick(back, Qt::LeftButton);
        seen << wz->lblPageMainTitle->text() << QString::number(wz->GetActivePageIndex())
             << QString::number(back->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton); // Finish
    });
    const QPointer<RecordWizard> guard(wizard);
    EXPECT_TRUE(wizard->Execute());
    // The finished wizard is still there for its caller to read, and freed afterwards.
    ASSERT_FALSE(guard.isNull());
    // The clicks lead through pages 0, 1, 2, 1 and 2. The last one finishes instead of moving, so
    // the index stays at 2.
    EXPECT_EQ(wizard->GetActivePageIndex(), 2);
    uitest::flushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(seen, (QStringList{"Step 1", "&Next", "1", "Step 2", "&Finish", "&Cancel", "Step 1", "1", "1"}));
}

TEST_F(BaseForms, WizardCancelAndEscapeEndWithCancel)
{
    // Both ways out are tried on the starting page, before any page has been described, so
    // cancelling cannot depend on a filled-in PageInfo.
    for (const bool byEscape : {false, true}) {
        auto* wizard = new RecordWizard();
        uitest::whenModal([byEscape](QWidget* w) {
            if (byEscape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        });
        EXPECT_EQ(wizard->ShowModal(), mrCancel);
        uitest::flushDeletes();
    }
}

TEST_F(BaseForms, WizardButtonCaptionsAndRecords)
{
    auto* wizard = new RecordWizard();
    // Kind 2 brings its own caption, so an empty text still gives "&Finish". The kind is also kept
    // as the action's tag, where it can be read back.
    wizard->SetNextCaption(2, QString());
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Finish"));
    EXPECT_EQ(pv::widgetTag(wizard->acNext), 2);
    wizard->SetBackCaption(2, QStringLiteral("ignored"));
    EXPECT_EQ(wizard->acBack->text(), QStringLiteral("&Back"));
    EXPECT_EQ(pv::widgetTag(wizard->acBack), 2);

    const struct {
        std::uint8_t kind;
        const char* back;
        const char* next;
        const char* cancel;
    } table[] = {
        {1, "&Back", "&Next", "&Close"},
        {2, "&Back", "&Finish", "&Cancel"},
        {3, "&Back", "&OK", "&Skip"},
        {0, "Mine", "Mine", "Mine"},
        {9, "Mine", "Mine", "Mine"}, // not in the table: unchanged
    };
    // Row order matters. Kind 0 takes the given text, replacing the captions left by kind 3. Kind
    // 9 changes nothing, so "Mine" is still there from the row before; placed after kind 3 it
    // would find "&OK" on Next instead.
    for (const auto& row : table) {
        wizard->SetBackCaption(row.kind, "Mine");
        wizard->SetNextCaption(row.kind, "Mine");
        wizard->SetCancelCaption(row.kind, "Mine");
        EXPECT_EQ(wizard->acBack->text(), QString::fromLatin1(row.back)) << int(row.kind);
        EXPECT_EQ(wizard->acNext->text(), QString::fromLatin1(row.next)) << int(row.kind);
        EXPECT_EQ(wizard->acCancel->text(), QString::fromLatin1(row.cancel)) << int(row.kind);
        // The tag follows the kind even for 9, whose caption is left alone.
        EXPECT_EQ(pv::widgetTag(wizard->acCancel), row.kind);
    }

    // An invisible button keeps its enabled state and caption.
    wizard->acNext->setEnabled(true);
    wizard->SetNextCaption(1, QString());
    // The record asks for disabled and kind 2, but its last field says invisible, so only the
    // hiding takes effect: the caption stays "&Next" from kind 1 rather than becoming "&Finish".
    wizard->SetNextButton({false, 2, QString(), false});
    EXPECT_FALSE(wizard->acNext->isVisible());
    EXPECT_TRUE(wizard->btnNext->isHidden());
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Next"));
    // Shown again before isEnabled is read, because a hidden QAction can report itself disabled
    // whatever was set on it.
    wizard->acNext->setVisible(true);
    EXPECT_TRUE(wizard->acNext->isEnabled());

    // GoNext without a described page: page 0, no texts, all three buttons hidden.
    wizard->describeSelf = false;
    // Jumps to the last page without GoNext, so visits ends up with the single entry "next from
    // 2".
    wizard->cxpcWizardPage->setCurrentIndex(2);
    // Gives both labels a text first, so that finding them empty afterwards proves GoNext cleared
    // them.
    wizard->SetPageTitle("T", "D");
    wizard->GoNext();
    EXPECT_EQ(wizard->GetActivePageIndex(), 0);
    EXPECT_TRUE(wizard->lblPageMainTitle->text().isEmpty());
    EXPECT_TRUE(wizard->lblPageDescription->text().isEmpty());
    EXPECT_FALSE(wizard->acBack->isVisible());
    EXPECT_FALSE(wizard->acNext->isVisible());
    EXPECT_FALSE(wizard->acCancel->isVisible());
    EXPECT_EQ(wizard->visits, QStringList{"next from 2"});

    // GoNext has just hidden all three actions; they are made visible so that isEnabled reflects
    // EnableButtons alone. Its arguments are in the order back, next, cancel.
    for (QAction* a : {wizard->acBack, wizard->acNext, wizard->acCancel})
        a->setVisible(true);
    wizard->EnableButtons(false, true, false);
    EXPECT_FALSE(wizard->acBack->isEnabled());
    EXPECT_TRUE(wizard->acNext->isEnabled());
    EXPECT_FALSE(wizard->acCancel->isEnabled());
    // This wizard was never run or closed, so nothing else frees it.
    delete wizard;
}

TEST_F(BaseForms, WizardPageColoursFollowTheTags)
{
    auto* wizard = new RecordWizard();
    TPvQjThemeInfoRec theme;
    theme.LightBackground = pv::RGBColor(10, 20, 30);
    wizard->ApplyPageColors(theme);
    EXPECT_EQ(wizard->Page(1)->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(wizard->Page(0)->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(wizard->Page(2)->palette().color(QPalette::Window), QColor(10, 20, 30));
    delete wizard;
}

TEST_F(BaseForms, LabelsLoseTheirBackgroundUnlessVisualStylesAreActive)
{
    for (const bool active : {false, true}) {
        // The switch is global to the process. It is set before each dialog is built and put back
        // to false after the loop, so that later tests start from the same state.
        pv::ui::setVisualStylesActive(active);
        auto* dialog = new OkCancelDialog();
        auto* label = new QLabel("text", dialog);
        label->setAutoFillBackground(true);
        auto* frame = new pv::Frame(dialog);
        auto* frameLabel = new QLabel("frame", frame);
        frameLabel->setAutoFillBackground(true);
        // Runs the polish step without showing the dialog. The labels were added and filled after
        // construction, so the form can only deal with them at this point.
        dialog->ensurePolished();
        EXPECT_EQ(label->autoFillBackground(), active);
        EXPECT_TRUE(frameLabel->autoFillBackground()) << "labels of a frame are the frame's";
        delete dialog;
    }
    pv::ui::setVisualStylesActive(false);
}

TEST_F(BaseForms, FontHelpersTakeTheFormsFont)
{
    auto* dialog = new OkCancelDialog();
    QFont formFont = dialog->font();
    // Form and label get different sizes, 13 and 7, so that reading 13 on the label proves the
    // size came from the form, while italic has to survive from the label's own font.
    formFont.setPointSize(13);
    formFont.setFamily("DejaVu Serif");
    dialog->setFont(formFont);
    auto* label = new QLabel("x", dialog);
    QFont italic = label->font();
    italic.setItalic(true);
    italic.setPointSize(7);
    label->setFont(italic);
    dialog->SetLinkFont(label);
    EXPECT_EQ(label->font().pointSize(), 13);
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    dialog->SetBoldFont(label);
    EXPECT_TRUE(label->font().bold());
    // QFont::family returns the name that was asked for, so this holds even where that font is not
    // installed.
    EXPECT_EQ(label->font().family(), formFont.family());
    delete dialog;
}

// The name returned here is used twice: as the file name, Forms/frmTestNotes.ini, and as the
// section inside that file.
class NotesWindow : public TfrmTask {
protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("frmTestNotes"); }
};

TEST_F(BaseForms, TaskWindowKeepsItsPlacementAndClosesOnEscape)
{
    QPointer<NotesWindow> window = new NotesWindow();
    EXPECT_FALSE(window->parentWidget());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->IsUserClosing());
    window->show();
    // Set after show, with the events processed before closing, so that the window has really
    // taken this geometry when its placement is saved.
    window->setGeometry(110, 120, 510, 330);
    QCoreApplication::processEvents();
    const QString file = sandbox.file("Forms/frmTestNotes.ini");
    EXPECT_EQ(window->PlacementFile(), file);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    uitest::flushDeletes();
    ASSERT_TRUE(window.isNull());

    pv::IniFile ini(file);
    // The default of 0 differs from the expected sizes, so a missing file or key fails the check.
    EXPECT_EQ(ini.ReadInteger("frmTestNotes", "Width", 0), 510);
    EXPECT_EQ(ini.ReadInteger("frmTestNotes", "Height", 0), 330);

    // The next window of the class opens where the last one was; one shown minimised is restored.
    window = new NotesWindow();
    // Minimised before it is first shown, so show has to undo the state as well as apply the
    // stored geometry.
    window->setWindowState(Qt::WindowMinimized);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(window->geometry(), QRect(110, 120, 510, 330));

    int shown = 0;
    pv::ui::setShowMainFormHandler([&shown] { ++shown; });
    window->acGoMainForm->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->acGoMainForm->text(), QStringLiteral("&Go to Main Form"));
    // The handler is global and refers to the local counter, so it is removed before the counter
    // goes out of scope.
    pv::ui::setShowMainFormHandler({});

    window->CloseFromApplication();
    // Read before the deferred deletion runs, since the window is gone after that. The flag was
    // true for a fresh window and turns false when the application does the closing.
    EXPECT_FALSE(window->IsUserClosing());
    uitest::flushDeletes();
    EXPECT_TRUE(window.isNull());
}

} // namespace
