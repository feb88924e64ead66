#pragma once
// The photo commands that the My Album page forwards; only the new-photo command runs something
// here, the others carry the captions for the windows that bind them.
// Created by the start-up sequence without owner.
#include <QObject>

class QAction;
class QWidget;

class TdmMainFormControl : public QObject {
    Q_OBJECT
public:
    TdmMainFormControl();
    TdmMainFormControl(const TdmMainFormControl&) = delete;
    TdmMainFormControl& operator=(const TdmMainFormControl&) = delete;

    QAction* acNewPhotoGroup = nullptr;
    QAction* acDeletePhotoGroup = nullptr;
    QAction* acRenamePhotoGroup = nullptr;
    QAction* acNewPhoto = nullptr;
    QAction* acDeletePhoto = nullptr;
    QAction* acViewPhoto = nullptr;
    QAction* acDeleteFavouriteAlbum = nullptr;
    QAction* acAddAlbumToFavourite = nullptr;

    // The add-photo wizard on local photos, modal, under the hourglass cursor.
    static void acNewPhotoExecute(QWidget* parent = nullptr);
};

// Set while the object exists.
extern TdmMainFormControl* dmMainFormControl;
