#pragma once
// The root of the program's forms: application icon, desktop font, transparent labels, a theme client
// that hands theme changes to ApplyTheme, font helpers and a theme preview. A form frees itself when
// it is closed, so forms are made with new and never owned by a variable.
#include "core/ui/PvQjThemeInfo.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class TPvQjThemeClient;

// Frees a form made for one modal run when the caller's scope ends, also when the run throws; a
// form that already freed itself on close leaves the pointer empty.
template <class Form>
struct TPvQjFormGuard {
    QPointer<Form>& form;
    ~TPvQjFormGuard() { delete form.data(); }
};

// Modal results as the dialog result codes.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

class TfrmPvQj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPvQj(QWidget* parent = nullptr);
    ~TfrmPvQj() override;

    // The designer's Tag: a form with tag 1 keeps its own look under every theme.
    int Tag() const;
    void SetTag(int tag);

    TPvQjThemeClient* ThemeClient() const { return m_themeClient.get(); }
    // Makes the theme client (once) and applies the current theme at once. Forms call it at the end
    // of their constructors.
    void InitThemeClient();
    // Empty here; overrides call the inherited one first, then colour their panels.
    virtual void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo);

    // Labels lose their own background unless a visual-styles theme is active.
    void MakeLabelsTransparent();
    // Bold, with the form's font name and size.
    void SetBoldFont(QWidget* control);
    // Blue text with the form's font name and size; the style stays as it was.
    void SetLinkFont(QWidget* control);
    // Gives the theme at Index to this form only, then stops theme broadcasts reaching it.
    void PreviewTheme(int Index);

    int ModalResult() const { return result(); }
    // A modal form closes with the result; otherwise the result is only kept.
    void SetModalResult(int modalResult);
    // The modal run; a form that frees itself on close stays readable until the event loop runs again.
    int ShowModal();

    // Any way out of a modal form that sets no result ends it with Cancel.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // Set by forms that place themselves (stored placement): no centring on the screen.
    bool m_placementSet = false;

private:
    std::unique_ptr<TPvQjThemeClient> m_themeClient;
    bool m_polished = false;
    bool m_shownOnce = false;
};
