#pragma once
// The link library: a side bar of link kinds (one, "Web Jotara Archive") beside pages with hidden
// tabs; page 0 holds the archive browser. Choosing a post gives the hyperlink dialog its address and
// title.
#include "core/ui/frmPvQjWizard.h"

class QListWidget;
class QTabWidget;
class TframBlogArchiveBrowser;

class TfrmPvJWizardLinkArchive : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardLinkArchive(QWidget* parent = nullptr);

    // The browser's address and title while page 0 is active, else empty.
    QString GetLink() const;
    QString GetLinkTitle() const;
    void ShowLinkPage(int index);
    // Runs a new link library owned by owner; true with the chosen address and title on OK with a
    // post chosen.
    static bool Run(QWidget* owner, QString& address, QString& title);

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    QListWidget* dxnbLinkType = nullptr;
    QTabWidget* cxpcLinkContent = nullptr;
    TframBlogArchiveBrowser* framBlogArchiveBrowser = nullptr;
};
