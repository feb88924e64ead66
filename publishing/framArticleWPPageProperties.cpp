#include "publishing/framArticleWPPageProperties.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPagePropertiesUnavailable =
    QStringLiteral("Page properties need the blog publishing service, which this version does not have yet.");
}

TframArticleWPPageProperties::TframArticleWPPageProperties(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framArticleWPPageProperties"));
    auto* layout = new QVBoxLayout(this);
    lmdpnfNoPageProperties = new QWidget(this);
    lmdpnfNoPageProperties->setObjectName(QStringLiteral("lmdpnfNoPageProperties"));
    auto* panel = new QVBoxLayout(lmdpnfNoPageProperties);
    lblNoPageProperties = new QLabel(QStringLiteral("No page properties yet."), lmdpnfNoPageProperties);
    lblNoPageProperties->setAlignment(Qt::AlignCenter);
    panel->addWidget(lblNoPageProperties);
    cxbtnAddPageProperties = new QPushButton(QStringLiteral("Add"), lmdpnfNoPageProperties);
    cxbtnAddPageProperties->setObjectName(QStringLiteral("cxbtnAddPageProperties"));
    panel->addWidget(cxbtnAddPageProperties, 0, Qt::AlignHCenter);
    lblUnavailable = new QLabel(kPagePropertiesUnavailable, lmdpnfNoPageProperties);
    lblUnavailable->setObjectName(QStringLiteral("lblPagePropertiesUnavailable"));
    lblUnavailable->setWordWrap(true);
    lblUnavailable->setAlignment(Qt::AlignCenter);
    panel->addWidget(lblUnavailable);
    layout->addStretch(1);
    layout->addWidget(lmdpnfNoPageProperties);
    layout->addStretch(1);

    auto action = [this](const char* name, const char* caption) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(kPagePropertiesUnavailable);
        a->setStatusTip(kPagePropertiesUnavailable);
        a->setEnabled(false);
        addAction(a);
        return a;
    };
    acAddPage = action("acAddPage", "Add New Page Properties");
    acEditPage = action("acEditPage", "Configure Page Properties");
    acRemovePage = action("acRemovePage", "Cancel Page Properties");
    cxbtnAddPageProperties->setEnabled(false);
    cxbtnAddPageProperties->setToolTip(kPagePropertiesUnavailable);
}
