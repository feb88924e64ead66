#pragma once
// The link library: the stored posts that have a web address, by title and address; choosing one
// gives the hyperlink dialog its address and title.
#include "core/ui/frmPvQjDialog.h"

#include <QList>
#include <QString>

class QTreeWidget;

struct TPvJLinkArchiveRec {
    QString Title;
    QString Address;
};

class TfrmPvJWizardLinkArchive : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJWizardLinkArchive(QWidget* parent = nullptr);

    // The posts of the open database with a web address, newest first (empty without a database).
    static QList<TPvJLinkArchiveRec> LoadLinks();
    // Lists the links without showing the dialog.
    void Prepare(const QList<TPvJLinkArchiveRec>& links);
    // Lists the stored links and runs the dialog; on OK ChosenAddress and ChosenTitle hold the choice.
    int Execute();
    // Takes the current row; false (with a message) when none is chosen.
    bool Accept();
    // Runs a new link library owned by owner; true with the chosen address and title on OK.
    static bool Run(QWidget* owner, QString& address, QString& title);

    QString ChosenAddress;
    QString ChosenTitle;

    QTreeWidget* lvLinks = nullptr;
};
