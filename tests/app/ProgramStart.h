#pragma once
// The program as it starts in the app tests: its libraries, its objects, sign-in on a database.
#include "app/PvJAppStartup.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/dmQessikDB.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

namespace pvtest {

// False when the sign-in fails; the objects are made either way, so the suite frees them.
inline bool StartProgramOn(const QString& databasePath, const QString& binDir)
{
    pv::setServiceLibraryFolder(binDir);
    LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    PreloadServiceLibraries();
    OverrideUIResourceStrings();
    CreateApplicationObjects(binDir + QStringLiteral("/PvJotara"));
    if (dmQessikDB->SignIn(databasePath, kNoPasswordMarker, false) != 0)
        return false;
    PvAmbrel->DatabaseOpened = true;
    return true;
}

// Loads the session as sign-in does, then runs the start tick at once. Left to its one-second timer the
// tick (with its question about waiting jobs) would come in whichever case first pumps events after
// that second, and see the jobs earlier cases left.
inline void LoadSession()
{
    LoadSessionData();
    if (QTimer* tick = PvAmbrel ? PvAmbrel->StartTimer() : nullptr; tick && tick->isActive()) {
        tick->start(0);
        while (tick->isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A new entry's window, titled, with one paragraph (the title and text); not saved. Null when no new
// window came up.
inline TfrmPvJRichTextEditor* NewEntryWindow(const QString& title, const QString& text)
{
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        before << w;
    dmArticleManagerUtils->NewArticle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible() && !before.contains(w)) {
            form->TitleEdit()->setText(title);
            form->Task()->InsertText(text, false);
            return form;
        }
    return nullptr;
}

// Answers the next modal window once it is up.
inline void WhenModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            WhenModal(answer);
    });
}

// Closes every entry window as the program does at its end, without questions.
inline void CloseEntryWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w))
            form->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace pvtest
