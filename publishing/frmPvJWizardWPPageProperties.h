#pragma once
// "Page Properties": picks a blog list that takes pages, then the page's parent page, template and
// page order on it.
#include "core/ui/frmPvQjWizard.h"
#include "publishing/dmArticleWPPage.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;
class TframPages;
class TframSelectBlogListTree;
class TdmBlogListPageTemplate;

class TfrmPvJWizardWPPageProperties : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardWPPageProperties(QWidget* parent = nullptr);
    ~TfrmPvJWizardWPPageProperties() override;

    static constexpr int kBlogPage = 0;
    static constexpr int kDetailsPage = 1;
    // Blog lists of this kind take pages.
    static constexpr int kPageBlogListType = 15;

    // With a blog list: its details page, Back off; without: the blog page first. FocusField 1 the
    // page list, 2 the template, 3 the page order. True (Properties set) on Finish.
    bool Execute(TPvJBlogListPagePropertiesRec& Properties, std::int32_t BlogListId, int FocusField);
    void ShowBlogPage();
    void ShowDetailsPage(std::int32_t BlogListId, bool BackEnabled);
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    // Asked for the properties a blog list already has.
    std::function<void(std::int32_t BlogListId, bool& Found, TPvJBlogListPagePropertiesRec& Properties)> OnGetPageProperties;

    QWidget* pnBlogListBack = nullptr;
    TframSelectBlogListTree* framBlogListTree = nullptr;
    QWidget* cxtsWPPageProperties = nullptr;
    QWidget* pnPages = nullptr;
    TframPages* framPages = nullptr;
    QLabel* lblPageTemplate = nullptr;
    QComboBox* cxlcbPageTemplate = nullptr;
    QLabel* lblPageOrder = nullptr;
    QSpinBox* cxsedPageOrder = nullptr;
    TdmBlogListPageTemplate* Templates() const { return m_templates.get(); }
    std::int32_t DetailsBlogListId() const { return m_blogListId; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void acNextExecute();
    void acBackExecute();
    void selectTemplate(std::int32_t id);

    std::unique_ptr<TdmBlogListPageTemplate> m_templates;
    std::int32_t m_blogListId = 0;
    int m_focusField = 0;
};
