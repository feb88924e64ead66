#include "publishing/framArticleCategory.h"

#include "core/ui/PvJLibDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TframArticleCategory::TframArticleCategory(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framArticleCategory"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    edCategoryEntry = new QLineEdit(this);
    edCategoryEntry->setObjectName(QStringLiteral("edCategoryEntry"));
    edCategoryEntry->setPlaceholderText(QStringLiteral("Category"));
    btnCategoryEntry = new QPushButton(QStringLiteral("Add Category"), this);
    btnCategoryEntry->setObjectName(QStringLiteral("btnCategoryEntry"));
    row->addWidget(edCategoryEntry, 1);
    row->addWidget(btnCategoryEntry);
    layout->addLayout(row);
    lvCategories = new QListWidget(this);
    lvCategories->setObjectName(QStringLiteral("lvCategories"));
    lvCategories->installEventFilter(this);
    layout->addWidget(lvCategories, 1);

    auto add = [this] {
        if (AddCategory(edCategoryEntry->text())) {
            edCategoryEntry->clear();
            if (OnChange)
                OnChange();
        } else if (!edCategoryEntry->text().trimmed().isEmpty()) {
            edCategoryEntry->clear(); // listed already
        }
        edCategoryEntry->setFocus();
    };
    connect(btnCategoryEntry, &QPushButton::clicked, this, add);
    connect(edCategoryEntry, &QLineEdit::returnPressed, this, add);
}

void TframArticleCategory::SetCategories(const QList<TPvJArticleCategoryRec>& categories)
{
    lvCategories->clear();
    for (const TPvJArticleCategoryRec& category : categories) {
        auto* item = new QListWidgetItem(category.Name, lvCategories);
        item->setData(Qt::UserRole, category.Id);
    }
}

QList<TPvJArticleCategoryRec> TframArticleCategory::GetCategories() const
{
    QList<TPvJArticleCategoryRec> categories;
    for (int i = 0; i < lvCategories->count(); ++i)
        categories.append({lvCategories->item(i)->data(Qt::UserRole).toInt(), lvCategories->item(i)->text()});
    return categories;
}

bool TframArticleCategory::AddCategory(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your Category Name."), this);
        edCategoryEntry->setFocus();
        edCategoryEntry->selectAll();
        return false;
    }
    if (!lvCategories->findItems(trimmed, Qt::MatchFixedString).isEmpty())
        return false;
    auto* item = new QListWidgetItem(trimmed, lvCategories);
    item->setData(Qt::UserRole, 0);
    return true;
}

QString TframArticleCategory::GetFocusedCategoryName() const
{
    const QListWidgetItem* item = lvCategories->currentItem();
    return item ? item->text() : QString();
}

bool TframArticleCategory::DeleteFocusedCategory()
{
    QListWidgetItem* item = lvCategories->currentItem();
    if (!item)
        return false;
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(item->text()), this) != kMrYes)
        return false;
    delete item;
    if (OnChange)
        OnChange();
    return true;
}

bool TframArticleCategory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvCategories && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && lvCategories->currentItem()) {
        DeleteFocusedCategory();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
