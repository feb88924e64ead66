#pragma once
// The HTML editor and the embedded browsers, as the program binds them. Declarations only.
// Every browser shows outside pages in a profile of its own: no local files for remote pages, no
// channel to the program, and links that leave a shown file through the desktop's opener.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

using TPvLkBrowserNotifyEvent = std::function<void()>;
using TPvLkBrowserTextEvent = std::function<void(const QString&)>;
using TPvLkBrowserValuesEvent = std::function<void(std::int32_t, std::int32_t)>;
using TPvLkBrowserProgressEvent = std::function<void(std::int32_t)>;

// The preview of an entry, the web-search browser and the comment view.
struct IPvLkHTMLBrowser : IInterface {
    PV_INTERFACE(IPvLkHTMLBrowser, IInterface, "{28633987-EA7A-40BC-9ACF-80DBA6229B31}")

    // The view fills parent; CreateBrowser also hands the view back.
    virtual void CreateView(QWidget* parent) = 0;
    virtual QWidget* CreateBrowser(QWidget* parent) = 0;
    virtual void Embed(QWidget* parent) = 0;
    // Option A: scripts of the shown pages run (off for previews of downloaded templates).
    virtual void SetOptionA(bool value) = 0;
    // Option B: links leaving the shown page open in the desktop's browser instead of the view.
    virtual void SetOptionB(bool value) = 0;
    virtual void ClearPage() = 0;
    // A web address, or a file the program wrote.
    virtual void Navigate(const QString& address) = 0;
    virtual void Refresh() = 0;
    virtual void Copy() = 0;
    virtual bool CanCopy() = 0;
    virtual void SetFocus() = 0;
    // Selects the next match; false when there is none.
    virtual bool FindText(const QString& text) = 0;
    virtual void GetSelectedText(QString& text) = 0;
    // Runs script in the shown page and waits for its result as text (empty when it fails).
    virtual void ExecuteScript(const QString& script, QString& result) = 0;
    virtual QString GetAddress() = 0;

    // A: loading started (0, 0) or finished (1, ok); B: the selection changed (has selection, 0).
    virtual void SetOnBrowserEventA(const TPvLkBrowserValuesEvent& handler) = 0;
    virtual void SetOnBrowserEventB(const TPvLkBrowserValuesEvent& handler) = 0;
    virtual void SetOnDocumentComplete(const TPvLkBrowserNotifyEvent& handler) = 0;
    virtual void SetOnAddressChange(const TPvLkBrowserTextEvent& handler) = 0;
    virtual void SetOnStatusText(const TPvLkBrowserTextEvent& handler) = 0;
    virtual void SetOnContextMenu(const TPvLkBrowserValuesEvent& handler) = 0;
    virtual void SetOnProgress(const TPvLkBrowserProgressEvent& handler) = 0;
};

// The microblog status viewer: sections of a page of the program's own, elements that report clicks.
struct IPvJMicroBlogViewer : IInterface {
    PV_INTERFACE(IPvJMicroBlogViewer, IInterface, "{AB705866-A24D-45C7-A81D-58D70126F229}")

    virtual QWidget* CreateIn(QWidget* parent) = 0;
    virtual bool LoadFromFile(const QString& fileName) = 0;
    // The attribute text an element carries so that its event reaches OnElementEvent with its id.
    virtual QString RegisterElementEvent(const QString& elementId, const QString& eventName) = 0;
    virtual void ClearSection(const QString& sectionId) = 0;
    // Position 0 replaces the section's content, 1 appends to it.
    virtual void InsertHTML(const QString& sectionId, const QString& html, std::int32_t position) = 0;
    virtual void CopySelection() = 0;
    virtual void SelectAll() = 0;
    virtual bool IsFocused() = 0;
    // The element id and the event name of a registered element.
    virtual void SetOnElementEvent(const std::function<void(const QString&, const QString&)>& handler) = 0;
    // (has selection, 0).
    virtual void SetOnSelectionChanged(const TPvLkBrowserValuesEvent& handler) = 0;
};

// The browser frame of the sign-in dialogs.
struct IPvJWebBrowser : IInterface {
    PV_INTERFACE(IPvJWebBrowser, IInterface, "{33E51C3A-6421-4417-B65C-9AA00F253864}")

    virtual QWidget* CreateBrowser(QWidget* parent) = 0;
    virtual void SetTargetId(std::int32_t id) = 0;
    // 0, 1 or 2; other values are ignored.
    virtual void SetTargetKind(std::int32_t kind) = 0;
    virtual void Navigate(const QString& address) = 0;
    virtual std::int32_t GetTargetId() = 0;
    virtual std::int32_t GetTargetKind() = 0;
    // Once a navigation ends: state 1 and the address reached, or state 0 and the reason.
    virtual void SetOnComplete(const std::function<void(std::int32_t, const QString&)>& handler) = 0;
    virtual void SetOnStatusText(const TPvLkBrowserTextEvent& handler) = 0;
};
