#pragma once
// The entry's page settings for blog lists that take pages (parent page, page template, page order),
// as a small tree per blog list. Loaded from the stored pages when an entry is bound; written into
// the entry's blog posts when it is saved.
#include "core/ui/PvQjThemeInfo.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTreeView;
class TdmArticleWPPage;
class TfrmPvJWizardWPPageProperties;
struct IPvQjArticleTaskProperties;

class TframArticleWPPageProperties : public QWidget {
public:
    explicit TframArticleWPPageProperties(QWidget* parent = nullptr);
    ~TframArticleWPPageProperties() override;

    void LoadFromArticle(IPvQjArticleTaskProperties* Task);
    // Every blog post of the entry becomes a post, then those with page settings pages.
    void SaveToArticle(IPvQjArticleTaskProperties* Task = nullptr);
    void OpenWizard(std::int32_t BlogListId, int FocusField);
    void EditFocusedPage();
    void RemoveFocusedPage();
    void RefreshPanel();
    void UpdateEmptyPanel();
    void ApplyTheme(const TPvQjThemeInfoRec& Theme);
    TdmArticleWPPage& Data() const { return *m_data; }

    std::function<void()> OnPagePropertiesChanged;

    QTreeView* cxdbtlArticleWPPageProperties = nullptr;
    QWidget* lmdpnfNoPageProperties = nullptr;
    QLabel* lblNoPageProperties = nullptr;
    QPushButton* cxbtnAddPageProperties = nullptr;
    QAction* acAddPage = nullptr;
    QAction* acEditPage = nullptr;
    QAction* acRemovePage = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void syncCursor();
    void updateActions();

    std::unique_ptr<TdmArticleWPPage> m_data;
    IPvQjArticleTaskProperties* m_task = nullptr;
};
