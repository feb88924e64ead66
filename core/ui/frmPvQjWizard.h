#pragma once
// Multi-page wizards: a white header (title, description, 32x32 picture), pages with hidden tabs and
// Back, Next and Cancel actions driven by page-information records.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>

class QLabel;
class QRadioButton;
class QTabWidget;
class QFrame;
namespace pv {
class Panel;
class ActionButton;
}

// One button's state. CaptionKind 0 takes Caption; other kinds pick a standard caption.
struct TPvQjBackButtonPropertiesRec {
    bool Enabled = false;
    std::uint8_t CaptionKind = 0;
    QString Caption;
    bool Visible = false;
};
using TPvQjNextButtonPropertiesRec = TPvQjBackButtonPropertiesRec;
// A shown button as a page wants it.
inline TPvQjBackButtonPropertiesRec PvQjWizardButton(bool Enabled, std::uint8_t CaptionKind = 0, const QString& Caption = {})
{
    TPvQjBackButtonPropertiesRec rec;
    rec.Visible = true;
    rec.Enabled = Enabled;
    rec.CaptionKind = CaptionKind;
    rec.Caption = Caption;
    return rec;
}
using TPvQjCancelButtonPropertiesRec = TPvQjBackButtonPropertiesRec;

// A record not filled in is all zero: page 0, no texts, every button hidden and disabled, no focus.
struct TPvQjPageInfoRec {
    std::int32_t PageIndex = 0;
    QString Title;
    QString Description;
    TPvQjBackButtonPropertiesRec BackButton;
    TPvQjNextButtonPropertiesRec NextButton;
    TPvQjCancelButtonPropertiesRec CancelButton;
    QWidget* FocusControl = nullptr; // not owned
};

class TfrmPvQjWizard : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvQjWizard(QWidget* parent = nullptr);

    int GetActivePageIndex() const;
    bool IsActivePage(int PageIndex) const;
    void SetTabsVisible(bool Visible);
    void EnableButtons(bool BackEnabled, bool NextEnabled, bool CancelEnabled);
    void CloseWithOk();
    void CloseWithCancel();
    void SetBackCaption(std::uint8_t Kind, const QString& Caption);
    void SetNextCaption(std::uint8_t Kind, const QString& Caption);
    void SetCancelCaption(std::uint8_t Kind, const QString& Caption);
    void SetBackButton(const TPvQjBackButtonPropertiesRec& Rec);
    void SetNextButton(const TPvQjNextButtonPropertiesRec& Rec);
    void SetCancelButton(const TPvQjCancelButtonPropertiesRec& Rec);
    void SetPageTitle(const QString& Title, const QString& Description);
    void ShowPage(const TPvQjPageInfoRec& PageInfo);
    // Shows the wizard modally; true when it ended with OK.
    bool Execute();
    // Pages with a non-zero tag white, the others in the theme's light background.
    void ApplyPageColors(const TPvQjThemeInfoRec& ThemeInfo);
    void GoNext();
    void GoBack();

    // Double-clicking the choice picks it and runs Next, as pressing Next would.
    void NextOnDoubleClick(QRadioButton* Choice);

    // Adds a page to the page control; returns its index.
    int AddPage(QWidget* page);
    QWidget* Page(int index) const;

    pv::Panel* Panel1 = nullptr;
    QLabel* imgNewPost = nullptr;
    QLabel* lblPageMainTitle = nullptr;
    QLabel* lblPageDescription = nullptr;
    QFrame* bvTop = nullptr;
    QTabWidget* cxpcWizardPage = nullptr;
    QWidget* cxtsMain = nullptr;
    QFrame* Bevel1 = nullptr;
    QAction* acNext = nullptr;
    QAction* acBack = nullptr;
    pv::ActionButton* btnBack = nullptr;
    pv::ActionButton* btnNext = nullptr;
    pv::ActionButton* btnClose = nullptr;

protected:
    // Fill PageInfo for the page after (before) PageIndex and call the inherited version.
    virtual void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo);
    virtual void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo);

private:
    QObject* m_nextOnDoubleClick = nullptr;
    void applyButton(QAction* action, const TPvQjBackButtonPropertiesRec& rec, int column);
    void setCaption(QAction* action, std::uint8_t kind, const QString& caption, int column);
};
