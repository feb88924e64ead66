/*
 * Drives the print setup wizard and the print preview window through their own controls, with
 * message boxes answered automatically. The wizard tests set its boxes and check which controls
 * are enabled, the range check, and the print options it hands back. The preview tests build a
 * real editor with a known number of pages, wrap it in a task, attach that to the window and then
 * compare the window's boxes with the preview widget. The print and about handlers are shared by
 * all preview windows, so a test that sets one clears it again before its locals are gone.
 */
#include "PrintSupport.h"
#include "core/ui/UiTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor_window/dmPrintTask.h"
#include "editor_window/frmPvJDlgPrintPreview.h"
#include "editor_window/frmPvJWizardPrintSetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace pvtest;

namespace {

// Answers every message box with its default and keeps its text.
struct Messages {
    QStringList texts;
    pv::MessageService previous;
    // The handler captures this, so the object must stay alive while it is installed. As a local
    // at the top of a test, it is destroyed after the windows declared below it.
    Messages()
    {
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            texts.append(r.Text);
            // A request without a default has 0 here and is answered with OK.
            return r.DefaultResult ? r.DefaultResult : kMrOk;
        });
    }
    ~Messages() { pv::setMessageService(previous); }
};

TEST(PrintSetupWizard, DefaultsAndControlRules)
{
    TfrmPvJWizardPrintSetup w;
    w.show();
    EXPECT_EQ(w.lblPageMainTitle->text(), QStringLiteral("Print Options"));
    EXPECT_EQ(w.cxcbPrinters->itemText(0), QStringLiteral("PDF file"));
    EXPECT_TRUE(w.cxrbAllPages->isChecked());
    EXPECT_FALSE(w.cxsedFromPage->isEnabled());
    EXPECT_FALSE(w.cxchkCollate->isEnabled());
    // Collate is already checked while disabled. It only becomes usable with more than one copy,
    // as the steps with 3 and 1 copies show.
    EXPECT_TRUE(w.cxchkCollate->isChecked());
    EXPECT_FALSE(w.cxsedStartPage->isEnabled());
    EXPECT_EQ(w.cxcbPageNumberPosition->currentText(), QStringLiteral("Bottom Right"));
    EXPECT_EQ(w.cxcbPageNumberFormat->count(), 3);

    w.cxcbSpecifyRange->click();
    EXPECT_TRUE(w.cxsedFromPage->isEnabled());
    EXPECT_TRUE(w.cxsedToPage->isEnabled());
    w.cxsedNumberOfPage->setValue(3);
    EXPECT_TRUE(w.cxchkCollate->isEnabled());
    w.cxsedNumberOfPage->setValue(1);
    EXPECT_FALSE(w.cxchkCollate->isEnabled());
    w.cxchkIncludePageNumber->click();
    EXPECT_TRUE(w.cxsedStartPage->isEnabled());
    EXPECT_TRUE(w.cxcbPageNumberFormat->isEnabled());
    // Only digits reach the boxes; below the minimum is raised to it.
    auto* copiesEdit = w.cxsedNumberOfPage->findChild<QLineEdit*>();
    ASSERT_NE(copiesEdit, nullptr);
    // Selects the old number so that typing replaces it. Of "-x4" the minus and the letter are
    // refused and 4 is left.
    copiesEdit->selectAll();
    QTest::keyClicks(copiesEdit, QStringLiteral("-x4"));
    EXPECT_EQ(w.cxsedNumberOfPage->value(), 4);
    // Set from code and not typed, so it is the spin box's own minimum that turns 0 into 1.
    w.cxsedStartPage->setValue(0);
    EXPECT_EQ(w.cxsedStartPage->value(), 1);
}

TEST(PrintSetupWizard, EveryBoxGetsTheHeightItNeeds)
{
    TfrmPvJWizardPrintSetup w;
    w.show();
    // Lets the layout finish, so that the heights compared below are the final ones.
    QApplication::processEvents();
    for (QWidget* box : std::initializer_list<QWidget*>{w.cxcbPrinters, w.cxsedFromPage, w.cxsedToPage, w.cxsedNumberOfPage,
                                                        w.cxcbSpecifyRange, w.cxchkCollate}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_GE(box->height(), box->minimumSizeHint().height());
    }
}

TEST(PrintSetupWizard, RangeCheckKeepsTheWizardOpen)
{
    Messages messages;
    // The check runs whichever range radio is chosen.
    for (bool range : {false, true}) {
        SCOPED_TRACE(range);
        messages.texts.clear();
        TfrmPvJWizardPrintSetup w;
        w.show();
        w.cxcbSpecifyRange->setChecked(range);
        w.cxsedFromPage->setValue(5);
        w.cxsedToPage->setValue(2);
        // Entering 5 to 2 brings up the message once, before Next is pressed. Next then repeats
        // it, which makes two.
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Please specify a reasonable Print Range.")});
        w.acNext->trigger();
        EXPECT_EQ(messages.texts.size(), 2);
        EXPECT_TRUE(w.isVisible());
        // The range is still wrong, so Next must neither close the wizard nor leave an OK result
        // behind.
        EXPECT_NE(w.ModalResult(), mrOk);
        // 5 to 6 is a proper range, and the same wizard can now finish with no reopening.
        w.cxsedToPage->setValue(6);
        w.acNext->trigger();
        EXPECT_EQ(w.ModalResult(), mrOk);
    }
}

TEST(PrintSetupWizard, ShowPrintSetupReturnsTheChosenOptionsOrCancel)
{
    Messages messages;
    // One run accepts and one cancels. Both set a number of copies other than the starting 1, so a
    // cancel that still wrote to the options would be noticed.
    struct Case {
        bool print;
        int copies;
    } cases[] = {{true, 3}, {false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        TPvJPrintOptionRec options;
        options.Copies = 1;
        // Has to be registered before ShowPrintSetup, which blocks until the wizard is closed. The
        // wizard is created inside that call, so this is where the test can reach it.
        uitest::whenModal([&](QWidget* w) {
            auto* wizard = dynamic_cast<TfrmPvJWizardPrintSetup*>(w);
            ASSERT_NE(wizard, nullptr);
            wizard->cxsedNumberOfPage->setValue(c.copies);
            (c.print ? wizard->acNext : wizard->acCancel)->trigger();
        });
        // The wizard lives until the options are read, and only once.
        EXPECT_EQ(TfrmPvJWizardPrintSetup::ShowPrintSetup(options, nullptr), c.print);
        // Carries out the deletions still pending from the closed wizard before the options are
        // checked and the next case starts.
        uitest::flushDeletes();
        EXPECT_EQ(options.Copies, c.print ? c.copies : 1);
    }
}

TEST(PrintSetupWizard, FillsTheOptions)
{
    // The first five fields are set in the wizard, the rest are expected in the options. The
    // position is stored as the list index plus 3, so 0, 1, 2 give 3, 4, 5. The start page is the
    // entered 4 with page numbers on and 0 with them off. The range is the entered 2 to 3 when it
    // was chosen, otherwise 1 to 1.
    struct Case {
        bool number, restart, range;
        int position, format;
        std::uint8_t wantPosition;
        std::int32_t wantStart, wantFrom, wantTo;
    };
    const Case cases[] = {{true, false, true, 0, 1, 3, 4, 2, 3},
                          {true, true, false, 1, 2, 4, 4, 1, 1},
                          {false, false, false, 2, 0, 5, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        TfrmPvJWizardPrintSetup w;
        w.cxchkIncludePageNumber->setChecked(c.number);
        // The same numbers are entered in every case, even where the choice makes them irrelevant,
        // to prove that FillOptions leaves them out then.
        w.cxsedStartPage->setValue(4);
        (c.restart ? w.cxrbRestartPageNumber : w.cxrbContinuePageNumber)->setChecked(true);
        w.cxcbPageNumberPosition->setCurrentIndex(c.position);
        w.cxcbPageNumberFormat->setCurrentIndex(c.format);
        (c.range ? w.cxcbSpecifyRange : w.cxrbAllPages)->setChecked(true);
        w.cxsedFromPage->setValue(2);
        w.cxsedToPage->setValue(3);
        w.cxsedNumberOfPage->setValue(3);
        w.cxchkCollate->setChecked(false);
        TPvJPrintOptionRec o;
        // Known starting values for the cases that print all pages, where 1 to 1 is expected.
        o.FromPage = o.ToPage = 1;
        w.FillOptions(o);
        EXPECT_EQ(o.PageNumbers, c.number);
        EXPECT_EQ(o.StartPage, c.wantStart);
        EXPECT_EQ(o.ContinueNumbering, !c.restart);
        EXPECT_EQ(o.PageNumberPosition, c.wantPosition);
        EXPECT_EQ(o.PageNumberFormat, c.format);
        EXPECT_EQ(o.PrintRange, c.range);
        EXPECT_EQ(o.FromPage, c.wantFrom);
        EXPECT_EQ(o.ToPage, c.wantTo);
        EXPECT_EQ(o.Copies, 3);
        EXPECT_FALSE(o.Collate);
        // The index and the name must describe the same printer. An index outside the list gives
        // an empty name here, so it passes only with an empty Printer.
        EXPECT_EQ(TPvQjPrinterProvider::PrinterNames().value(o.PrinterIndex), o.Printer);
    }
    TPvJPrintOptionRec d;
    // Differs from the expected default, so the check shows that the field is really overwritten.
    d.Copies = 9;
    TfrmPvJWizardPrintSetup::GetDefaultPrintOptions(d);
    EXPECT_EQ(d.Copies, 1);
    EXPECT_FALSE(d.PageNumbers);
    EXPECT_GT(d.DateTime, 45000);
}

// The preview window over the real engine and print form.
struct EditorPreviewTask : IPvJPrintPreviewTask {
    // Must be set before the task is attached, because the calls below use it without a check.
    pv::IntfPtr<TPvQjRVEditor> ed;
    // Can be changed while the window is open; the print test uses that to try several kinds on
    // one window.
    int kind = 0;
    void CreatePrintPreview(QWidget* host) override { ed->CreatePrintPreview(host); }
    std::int32_t FormatPrintPreview() override
    {
        TPvJPrintOptionRec o;
        o.Title = QStringLiteral("Previewed");
        return ed->FormatPrintPreview(o);
    }
    void FreePrintPreview() override { ed->FreePrintPreview(); }
    void SetPrintPreviewSize(std::int32_t h, std::int32_t w) override { ed->SetPrintPreviewSize(h, w); }
    void SetPrintPreviewZoom(std::uint8_t m, std::int32_t p) override { ed->SetPrintPreviewZoom(m, p); }
    std::int32_t PreviewGoToPage(std::uint8_t k, std::int32_t p) override { return ed->PreviewGoToPage(k, p); }
    int ArticleKind() override { return kind; }
    std::int32_t ArticleId() override { return 42; }
    QString ArticleTitle() override { return QStringLiteral("Previewed"); }
};

// Makes an editor with the given number of pages, marked with the word. The host widget is passed
// to the editor, so the tests declare it before the task and it is destroyed after it.
std::shared_ptr<EditorPreviewTask> PagesTask(QWidget& host, const QString& word, int pages)
{
    auto task = std::make_shared<EditorPreviewTask>();
    task->ed = NewPrintEditor(&host);
    WritePages(*task->ed, word, pages);
    return task;
}

// Shows the window as its timer would; the preview surface.
QPrintPreviewWidget* ShowPreview(TfrmPvJDlgPrintPreview& dlg, const std::shared_ptr<EditorPreviewTask>& task)
{
    // The order is attach, show, then fill. ShowContent is called directly, so no test has to wait
    // for the timer.
    dlg.AttachTask(task);
    dlg.show();
    dlg.ShowContent();
    // Null when no preview surface was created, which is why the tests check the result before
    // using it.
    return dlg.pnPreviewContainer->findChild<QPrintPreviewWidget*>();
}

TEST(PrintPreviewWindow, NavigatesZoomsAndQueues)
{
    Messages messages;
    QWidget host;
    auto task = PagesTask(host, QStringLiteral("Shown"), 3);
    TfrmPvJDlgPrintPreview dlg;
    auto* view = ShowPreview(dlg, task);
    EXPECT_EQ(dlg.edPage->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.cbZoom->currentText(), QStringLiteral("Full Page"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pageCount(), 3);

    struct Step {
        QAction* action;
        const char* page;
    };
    // Next on the last page stays at 3 instead of running past the end. After each step the page
    // box and the widget must agree.
    for (const Step& s : {Step{dlg.acNext, "2"}, Step{dlg.acLast, "3"}, Step{dlg.acNext, "3"},
                          Step{dlg.acPrevious, "2"}, Step{dlg.acFirst, "1"}}) {
        s.action->trigger();
        EXPECT_EQ(dlg.edPage->text(), QLatin1String(s.page));
        EXPECT_EQ(view->currentPage(), dlg.edPage->text().toInt());
    }
    // Typed pages: letters are dropped, Enter goes there (bounded), nothing typed goes to page 1.
    dlg.edPage->clear();
    QTest::keyClicks(dlg.edPage, QStringLiteral("x9"));
    EXPECT_EQ(dlg.edPage->text(), QStringLiteral("9"));
    // Page 9 of 3 is brought back to the last page, and the box is corrected to show it.
    QTest::keyClick(dlg.edPage, Qt::Key_Return);
    EXPECT_EQ(dlg.edPage->text(), QStringLiteral("3"));
    dlg.edPage->clear();
    QTest::keyClick(dlg.edPage, Qt::Key_Return);
    EXPECT_EQ(dlg.edPage->text(), QStringLiteral("1"));

    // Text for the zoom box, whether it is accepted, and the factor expected afterwards. The
    // percent sign and surrounding spaces are optional: "250%" gives 2.5 and " 75 " gives 0.75. A
    // refused text must leave the zoom as it was, so the three bad rows still expect 0.75.
    struct Zoom {
        const char* text;
        bool ok;
        double factor; // 0: not checked
    };
    for (const Zoom& z : {Zoom{"250%", true, 2.5}, Zoom{" 75 ", true, 0.75}, Zoom{"5", false, 0.75},
                          Zoom{"abc", false, 0.75}, Zoom{"501%", false, 0.75}, Zoom{"page width", true, 0}}) {
        SCOPED_TRACE(z.text);
        messages.texts.clear();
        EXPECT_EQ(dlg.ApplyZoomText(QLatin1String(z.text)), z.ok);
        EXPECT_EQ(messages.texts.size(), z.ok ? 0 : 1);
        if (!z.ok)
            EXPECT_EQ(messages.texts.value(0), QStringLiteral("Please enter number from 10 to 500"));
        if (z.factor > 0)
            EXPECT_NEAR(view->zoomFactor(), z.factor, 0.001);
    }
    // Depends on "page width" being the last row above. It was typed in lower case and still
    // selects the fit to width mode.
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);

    // "&Print..." queues the entry with its source type; other kinds print nothing.
    QList<TPvJArticleTitleInfoRec> queued;
    TfrmPvJDlgPrintPreview::SetPrintHandler([&](const TPvJArticleTitleInfoRec& e, QWidget*) { queued.append(e); });
    // Kind 51 is queued with source type 1 and kind 0 with source type 0. Kind 7 queues nothing,
    // which leaves two entries.
    for (int kind : {51, 0, 7}) {
        task->kind = kind;
        dlg.acPrint->trigger();
    }
    // The handler belongs to the class and not to this window, and it writes to the local list, so
    // it is removed here.
    TfrmPvJDlgPrintPreview::SetPrintHandler({});
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[0].SourceType, 1);
    EXPECT_EQ(queued[1].SourceType, 0);
    EXPECT_EQ(queued[1].ArticleId, 42);
    dlg.DetachTask();
    // Letting go of the task must also free the preview view in the editor, which lives on after
    // the window.
    EXPECT_FALSE(task->ed->IsViewCreated(2));
}

TEST(PrintPreviewWindow, TypedZoomPicturesShortcutAndAbout)
{
    Messages messages;
    QWidget host;
    auto task = PagesTask(host, QStringLiteral("Zoomed"), 2);
    {
        // This window has its own block so that it is gone before the about handler is set, and
        // the next one starts with the handler in place.
        TfrmPvJDlgPrintPreview dlg;
        auto* view = ShowPreview(dlg, task);
        ASSERT_NE(view, nullptr);
        // Typed into the zoom box and confirmed with Enter, as a user does.
        struct Typed {
            const char* text;
            double factor;
            int warnings;
        };
        for (const Typed& t : {Typed{"250%", 2.5, 0}, Typed{"5", 2.5, 1}, Typed{"40", 0.4, 0}}) {
            SCOPED_TRACE(t.text);
            messages.texts.clear();
            dlg.cbZoom->lineEdit()->clear();
            // Goes through the line edit key by key, so whatever the box does with single keys is
            // covered too, unlike a direct call of ApplyZoomText.
            QTest::keyClicks(dlg.cbZoom->lineEdit(), QLatin1String(t.text));
            QTest::keyClick(dlg.cbZoom->lineEdit(), Qt::Key_Return);
            EXPECT_NEAR(view->zoomFactor(), t.factor, 0.001);
            EXPECT_EQ(messages.texts.size(), t.warnings);
        }
        for (QAction* a : {dlg.acPrint, dlg.acAbout, dlg.acClose, dlg.acFirst, dlg.acPrevious, dlg.acNext, dlg.acLast})
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_EQ(dlg.acPrint->shortcut(), QKeySequence(QKeySequence::Print));
        // No about box given: "&About" shows why it is off.
        EXPECT_TRUE(dlg.acAbout->isVisible());
        EXPECT_FALSE(dlg.acAbout->isEnabled());
        // The action stays visible while disabled, so its tooltip is where the user can find the
        // reason.
        EXPECT_FALSE(dlg.acAbout->toolTip().isEmpty());
        dlg.DetachTask();
    }
    QList<QWidget*> owners;
    // Set before the next window is created, because that one expects "&About" to be enabled
    // straight after construction, without a task or being shown.
    TfrmPvJDlgPrintPreview::SetAboutHandler([&](QWidget* owner) { owners.append(owner); });
    {
        TfrmPvJDlgPrintPreview dlg;
        EXPECT_TRUE(dlg.acAbout->isEnabled());
        dlg.acAbout->trigger();
        // The handler gets the preview window itself as owner and is called exactly once.
        EXPECT_EQ(owners, QList<QWidget*>{&dlg});
    }
    TfrmPvJDlgPrintPreview::SetAboutHandler({});
}

} // namespace
