#include "publishing/framMyComment.h"

#include "core/ui/PvJLibDlg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TframMyComment::TframMyComment(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framMyComment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    edServer->setPlaceholderText(QStringLiteral("Trackback or ping server address"));
    layout->addWidget(edServer);
    auto* bar = new QHBoxLayout;
    acAdd = new QAction(QStringLiteral("Add"), this);
    acEdit = new QAction(QStringLiteral("Edit"), this);
    acDelete = new QAction(QStringLiteral("Delete"), this);
    for (QAction* a : {acAdd, acEdit, acDelete}) {
        a->setObjectName(QStringLiteral("ac") + a->text());
        auto* button = new QToolButton(this);
        button->setDefaultAction(a);
        bar->addWidget(button);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    lvServers = new QListWidget(this);
    lvServers->setObjectName(QStringLiteral("lvServers"));
    layout->addWidget(lvServers, 1);

    connect(acAdd, &QAction::triggered, this, [this] {
        const QString address = EnteredAddress();
        if (address.isEmpty())
            return;
        if (lvServers->findItems(address, Qt::MatchFixedString).isEmpty()) {
            lvServers->addItem(address);
            Changed();
        }
        edServer->clear();
    });
    connect(acEdit, &QAction::triggered, this, [this] {
        QListWidgetItem* item = lvServers->currentItem();
        if (!item)
            return;
        const QString address = EnteredAddress();
        if (address.isEmpty() || address == item->text())
            return;
        item->setText(address);
        edServer->clear();
        Changed();
    });
    connect(acDelete, &QAction::triggered, this, [this] {
        if (QListWidgetItem* item = lvServers->currentItem()) {
            delete item;
            Changed();
        }
    });
    connect(lvServers, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            edServer->setText(item->text());
        UpdateActions();
    });
    connect(edServer, &QLineEdit::returnPressed, acAdd, &QAction::trigger);
    UpdateActions();
}

void TframMyComment::SetPingServers(const QStringList& servers)
{
    lvServers->clear();
    lvServers->addItems(servers);
    UpdateActions();
}

QStringList TframMyComment::GetPingServers() const
{
    QStringList servers;
    for (int i = 0; i < lvServers->count(); ++i)
        servers << lvServers->item(i)->text();
    return servers;
}

QString TframMyComment::EnteredAddress()
{
    const QString text = edServer->text().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a web address (http or https) of a trackback or ping server."), this);
        edServer->setFocus();
        edServer->selectAll();
        return QString();
    }
    return text;
}

void TframMyComment::Changed()
{
    UpdateActions();
    if (OnChange)
        OnChange();
}

void TframMyComment::UpdateActions()
{
    const bool selected = lvServers->currentItem() != nullptr;
    acEdit->setEnabled(selected);
    acDelete->setEnabled(selected);
}
