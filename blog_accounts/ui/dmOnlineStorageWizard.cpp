#include "blog_accounts/ui/dmOnlineStorageWizard.h"

TdmOnlineStorageWizard::TdmOnlineStorageWizard(QObject* parent) : QObject(parent) {}

TdmOnlineStorageWizard::~TdmOnlineStorageWizard() = default;
