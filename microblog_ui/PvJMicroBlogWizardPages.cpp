#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

QWidget* PvJNewMicroBlogProgressPage(QProgressBar*& busy, QLabel*& status, QVBoxLayout*& layout)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxtsProgress"));
    layout = new QVBoxLayout(page);
    layout->addStretch(1);
    busy = new QProgressBar(page);
    busy->setObjectName(QStringLiteral("aniProgress"));
    busy->setTextVisible(false);
    busy->setRange(0, 1);
    busy->setMaximumHeight(8);
    status = new QLabel(QCoreApplication::translate("TfrmPvQjWizard", "Initializing..."), page);
    status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(busy);
    layout->addWidget(status);
    return page;
}
