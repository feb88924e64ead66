/*
 * Builds the photo and album actions as children of one object and connects just the new-photo
 * one, whose handler runs the add-photo wizard over the active window. The others carry a name, a
 * caption and a hint, so triggering them does nothing until other code connects to them.
 */
#include "main_window/dmMainFormControl.h"

#include "core/ui/PvJLibDlg.h"
#include "photos/frmPvJWizardAddPhoto.h"
#include "platform/widgets/HourglassCursor.h"

#include <QAction>
#include <QApplication>

TdmMainFormControl* dmMainFormControl = nullptr;

namespace {

// The owner is the action's parent and deletes it, so the action pointers must not be used after
// the object is gone. With an empty hint QAction shows the caption as its tooltip.
QAction* formAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    return action;
}

} // namespace

TdmMainFormControl::TdmMainFormControl()
{
    acNewPhotoGroup = formAction(this, "acNewPhotoGroup", QStringLiteral("&New Album"), QStringLiteral("New Album"));
    acDeletePhotoGroup = formAction(this, "acDeletePhotoGroup", QStringLiteral("&Delete Album"), QStringLiteral("Delete Album"));
    acRenamePhotoGroup = formAction(this, "acRenamePhotoGroup", QStringLiteral("&Rename Album"), QStringLiteral("Rename Album"));
    acNewPhoto = formAction(this, "acNewPhoto", QStringLiteral("New &Photo"), QStringLiteral("Add Photo"));
    acDeletePhoto = formAction(this, "acDeletePhoto", QStringLiteral("Delete"), QStringLiteral("Delete Photo"));
    acViewPhoto = formAction(this, "acViewPhoto", QStringLiteral("Browse"), QStringLiteral("Browse Photo"));
    acDeleteFavouriteAlbum = formAction(this, "acDeleteFavouriteAlbum", QStringLiteral("Remove From Favourites"), QString());
    acAddAlbumToFavourite = formAction(this, "acAddAlbumToFavourite", QStringLiteral("Add To Favourites"), QString());
    connect(acNewPhoto, &QAction::triggered, this, [] { acNewPhotoExecute(QApplication::activeWindow()); });
}

void TdmMainFormControl::acNewPhotoExecute(QWidget* parent)
{
    pv::HourglassCursor hourglass;
    // A slot runs this, and Qt does not support exceptions that leave a slot, so a std::exception
    // from the wizard ends here as a message.
    try {
        int albumId = 0;
        std::int64_t lastPhotoId = 0;
        TfrmPvJWizardAddPhoto::Execute(1, albumId, lastPhotoId, parent);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), parent);
    }
}
