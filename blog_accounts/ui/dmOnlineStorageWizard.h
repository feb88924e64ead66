#pragma once
// The state and logic of the online storage wizard: the FTP accounts, the current account, the
// server's folders and the hub requests that list them and verify the web address.
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

#include <QObject>

class TdmOnlineStorageWizard : public QObject {
    Q_OBJECT
public:
    explicit TdmOnlineStorageWizard(QObject* parent = nullptr);
    ~TdmOnlineStorageWizard() override;
};
