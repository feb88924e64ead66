/*
 * Adds the New Entry command to a menu and hands its trigger to the article manager, showing any
 * std::exception raised there as an error message.
 */
#include "main_window/PvJEntryActions.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include <QAction>
#include <QMenu>

namespace {

template <class F>
void reportFailures(QWidget* parent, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), parent);
    }
}

} // namespace

void PvJAddEntryActions(QMenu* fileMenu, QWidget* parent)
{
    TfrmPvJRichTextEditor::Register();
    QAction* newEntry = fileMenu->addAction(QStringLiteral("New Entry"));
    newEntry->setObjectName(QStringLiteral("acNewEntry"));
    // parent is also the connection's context, so the lambda stops running once parent is
    // destroyed and its captured pointer cannot dangle.
    QObject::connect(newEntry, &QAction::triggered, parent, [parent] {
        reportFailures(parent, [] {
            if (dmArticleManagerUtils)
                dmArticleManagerUtils->NewArticle();
        });
    });
}
