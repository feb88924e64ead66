// The delete-entry confirmation, offscreen over a real database;
// the dialogs are answered by the test once they show.
#include "ArticleFixture.h"

#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

using namespace pvtest;

namespace {

// Answers the modal confirmation dialog from inside its own event loop. A zero timer is queued
// before Execute blocks; when the nested loop runs it, the step finds the dialog as the active
// modal widget and acts on it. One test follows the panel colour through theme broadcasts; the
// other runs a table of answers and compares the result, the local-only choice and the displayed
// text.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> step)
{
    QTimer::singleShot(0, [step] {
        auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        step(*dlg);
    });
}

QModelIndex indexOfName(QTreeView* tree, const QString& name)
{
    const auto* model = tree->model();
    return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchFixedString).value(0);
}

} // namespace

// The question panel takes the theme's light background at creation and on every theme change.
TEST(EntryDialogs, DeleteConfirmationPaintsItsPanelInTheLightBackground)
{
    const auto windowOf = [](QWidget* w) { return w->palette().color(QPalette::Window); };
    TfrmPvJDlgDeleteArticleConfirmation dlg;
    ASSERT_TRUE(dlg.pnBack);
    EXPECT_TRUE(dlg.pnBack->isAncestorOf(dlg.lblMessage));
    EXPECT_TRUE(dlg.pnBack->isAncestorOf(dlg.rbLocalWeb));
    EXPECT_EQ(windowOf(dlg.pnBack), pv::toQColor(GetThemeManager()->ThemeInfo().LightBackground));
    TPvQjThemeInfoRec other = GetThemeManager()->ThemeInfo();
    // Theme colours keep red in the low byte: 0x00336699 has red 0x99, green 0x66 and blue 0x33,
    // which is the QColor expected below.
    other.LightBackground = 0x00336699;
    GetThemeManager()->Broadcast(other);
    EXPECT_EQ(windowOf(dlg.pnBack), QColor(0x99, 0x66, 0x33));
    GetThemeManager()->Broadcast(GetThemeManager()->ThemeInfo());
}

TEST(EntryDialogs, DeleteConfirmationAnswers)
{
    ArticleFixture f;
    struct Case {
        const char* what;
        std::function<void(TfrmPvJDlgDeleteArticleConfirmation&)> act;
        int result;
        bool localOnly;
    };
    const Case cases[] = {
        {"yes keeps the local choice", [](auto& d) { d.btnYes->click(); }, kMrYes, true},
        {"yes with shared posts", [](auto& d) { d.rbLocalWeb->setChecked(true); d.btnYes->click(); }, kMrYes, false},
        {"enter answers no", [](auto& d) {
             // To the focused button, as a real key press would go.
             QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &d;
             // Without a focus widget the dialog itself gets the key. The expected kMrNo means
             // that Return must not confirm the deletion.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(target, &press);
         }, kMrNo, true},
        {"closing cancels", [](auto& d) { d.close(); }, kMrCancel, true},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps the radio choice of the shared-posts case from leaking
        // into the later ones.
        TfrmPvJDlgDeleteArticleConfirmation dlg;
        QString shown;
        whenShown<TfrmPvJDlgDeleteArticleConfirmation>([&](auto& d) {
            // The text is read before the answer closes the dialog. The ampersand and quotes must
            // arrive unchanged, so an escaped "&&" would fail the comparison.
            shown = d.lblMessage->text();
            c.act(d);
        });
        EXPECT_EQ(dlg.Execute(QStringLiteral("Delete \"Tom & Jerry\"?")), c.result) << c.what;
        EXPECT_EQ(dlg.IsLocalOnly(), c.localOnly) << c.what;
        EXPECT_EQ(shown, QStringLiteral("Delete \"Tom & Jerry\"?")) << c.what;
    }
}
