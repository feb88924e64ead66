#pragma once
// The entry's own categories: a box with "Add Category" over the list. A blank name asks for one, a
// name is listed once (without regard to case), and removing one asks first.
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

struct TPvJArticleCategoryRec {
    std::int32_t Id = 0; // 0 for a category added here and not stored yet
    QString Name;
};

class TframArticleCategory : public QWidget {
public:
    explicit TframArticleCategory(QWidget* parent = nullptr);

    void SetCategories(const QList<TPvJArticleCategoryRec>& categories);
    QList<TPvJArticleCategoryRec> GetCategories() const;
    // Adds the trimmed name once; false for a blank name (after asking for one) or one already listed.
    bool AddCategory(const QString& name);
    // Asks "Are you sure you want to remove "%s" ?" and removes the focused category on Yes.
    bool DeleteFocusedCategory();
    QString GetFocusedCategoryName() const;

    // Raised when the user added or removed a category.
    std::function<void()> OnChange;

    QLineEdit* edCategoryEntry = nullptr;
    QPushButton* btnCategoryEntry = nullptr;
    QListWidget* lvCategories = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
