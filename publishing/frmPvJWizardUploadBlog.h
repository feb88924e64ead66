#pragma once
// "Publish Post": the modal wizard in which the user confirms a publish request (target blogs,
// primary blog, draft, signature, browser windows). It sends nothing itself: Execute returns the
// choices and the publish controller builds the request.
#include "core/ui/frmPvQjWizard.h"
#include "publishing/PvJBlogTaskController.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TframSelectBlogListTree;
class TPvJBlogSignature;
struct TPvLkFocusedBlogList;

class TfrmPvJWizardUploadBlog : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardUploadBlog(QWidget* parent = nullptr);
    ~TfrmPvJWizardUploadBlog() override;

    // The program's Options dialog, attached by the program: opens it modally on a page with its
    // flag, and answers whether a page has content. Without them the options are not offered.
    using OptionsDialogFunc = std::function<void(QWidget* parent, int pageId, int pageFlag)>;
    using OptionPageFunc = std::function<bool(int pageId)>;
    static OptionsDialogFunc& OptionsDialog();
    static OptionPageFunc& OptionPageAvailable();

    // Shows the wizard modally. False (args unchanged) unless it ended with OK. On OK the draft mode
    // is the box's state: 0 checked, 1 unchecked, 2 grayed.
    bool Execute(TPvJPublishWizardArgs& args);

    void ShowTargetPage();
    void ShowOptionsPage();
    void RefreshPrimaryBlog();
    void SetPrimaryBlog(int Id, const QString& Name);
    void BuildTargets();
    TPvJBlogSignatureRec GetChosenSignature() const;
    // The chosen primary blog-list id (the selector's tag).
    int PrimaryBlogId() const { return m_primaryBlogId; }
    int SignatureTableIndex() const;
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    // Page indices of the page control.
    static constexpr int kTargetPage = 0;
    static constexpr int kMediaPage = 1;
    static constexpr int kOptionsPage = 2;
    static constexpr int kSchedulePage = 4;
    // The options dialog's pages the wizard opens.
    static constexpr int kPublishOptionsPageId = 6;
    static constexpr int kPictureUploadPageId = 8;

    // Page 0.
    QTabWidget* cxpcTarget = nullptr;
    QWidget* cxtsBlog = nullptr;
    QWidget* cxtsMicroblog = nullptr;
    QLabel* lblHowToBlogOnTwitter = nullptr;
    TframSelectBlogListTree* framTargetTree = nullptr;
    QPushButton* btnAction = nullptr;
    QPushButton* btnActivation = nullptr;
    QMenu* pmAction = nullptr;
    QAction* acSelectBlogByGroup = nullptr;
    QAction* acBlogGroup = nullptr;
    QAction* acNewBlogAccount = nullptr;
    QAction* acNewMicroblogAccount = nullptr;
    QAction* acSeparator1 = nullptr;
    QAction* acSeparator2 = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acUnselectAll = nullptr;
    QMenu* pmProfile = nullptr;
    // Page 1.
    QWidget* cxtsTargetAlbumNotAssigned = nullptr;
    // Page 2.
    QWidget* cxtsPublishOptiions = nullptr;
    QCheckBox* cbDraft = nullptr;
    QLabel* lblPrimaryBlog = nullptr;
    QPushButton* cxpePrimaryBlog = nullptr;
    QFrame* pnlPrimaryBlogPopup = nullptr;
    TframSelectBlogListTree* framPrimaryTree = nullptr;
    QLabel* imgTips = nullptr;
    QLabel* lblPrimaryHint = nullptr;
    QFrame* pnlSignature = nullptr;
    QLabel* lblEvangelist = nullptr;
    QLabel* lblSignature = nullptr;
    QComboBox* cxcbSignature = nullptr;
    QComboBox* cxcbIconSize = nullptr;
    QPushButton* btnPublishOptions = nullptr;
    // Page 4.
    QWidget* cxtsSchedulePost = nullptr;
    QCheckBox* cbScheduleTime = nullptr;
    QLabel* imgSchedule = nullptr;
    QLabel* lblScheduleTip = nullptr;
    QGroupBox* gbPostInterval = nullptr;
    QCheckBox* cbSetInterval = nullptr;
    QLabel* lblInterval = nullptr;
    QSpinBox* cxsedIntervalInMin = nullptr;
    QLabel* lblMinutes = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildTargetPage();
    void buildOptionsPage();
    void buildSchedulePage();
    void acNextExecute();
    void acBackExecute();
    void nextFromTargetPage();
    void nextFromOptionsPage();
    bool askForUploadStorage();
    void cbDraftChanged();
    void updatePrimarySelector();
    void PrimaryTreeClick(const TPvLkFocusedBlogList& Focused);
    void showPrimaryPopup();
    void cbSetIntervalChanged();

    std::uint8_t m_mediaFlag = 0;
    std::int32_t m_count = 0;
    std::uint8_t m_browseFlag = 0;
    std::unique_ptr<TPvJBlogSignature> m_signatures;
    QList<std::int32_t> m_presetIds;
    std::int32_t m_givenPrimaryBlogId = 0;
    TPvJPublishTargetInfoArray m_targets;
    TPvJPublishBlogListInfoArray m_blogListInfos;
    // The selector's state: its tag and the name it shows when it is free.
    std::int32_t m_primaryBlogId = 0;
    QString m_primaryBlogName;
    bool m_noPrimaryBlog = false;
};
