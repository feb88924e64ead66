#pragma once
// The tweet browser: one microblog status (with the status it retweets) as HTML in the microblog
// viewer of the HTML editor library. The frame owns the page templates and the style sheet, writes
// the page and the senders' pictures into the "Tweet Browser" cache folder and passes the viewer's
// clicks and selection changes on to its owner. Everything a status carries is outside text: it is
// escaped, and its HTML form is reduced to simple markup with web links only.
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvWidgets.h"

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QWidget;

class TframWebBrowser : public pv::Frame {
    Q_OBJECT
public:
    // Binds the viewer; raises the binder's message when the library or its export is missing.
    explicit TframWebBrowser(QWidget* owner);
    ~TframWebBrowser() override;

    // Makes the view, prepares the folder, its pictures and the style sheet, and loads the empty page.
    void InitializeBrowser();
    // Clears the page, then shows the status. Before the page has loaded the status waits for it.
    void ShowPost(const TPvLkMicroBlogPostRec& post);
    // Clears the page and shows the statuses one below the other (none: the page stays empty).
    void ShowPosts(const TPvLkMicroBlogPostArray& posts);
    // Nothing before the first status was shown.
    void ClearContent();
    void CopySelection();
    void SelectAll();
    bool IsFocused() const;

    // True until a status was shown.
    bool NotInitialised() const { return m_notInitialised; }
    bool HasSelection() const { return m_hasSelection; }
    // The empty page has loaded: statuses show at once.
    bool PageReady() const { return m_pageReady; }
    QString BrowserFolder() const { return m_folder; }
    QString StyleSheet() const { return m_styleSheet; }
    QString PageFile() const { return m_pageFile; }
    // The viewer's window (null before InitializeBrowser).
    QWidget* View() const { return m_view; }
    QLabel* ProgressLabel() const { return lblProgress; }

    // The viewer's two values, unchanged: the element id and the event name of a click.
    std::function<void(const QString& elementId, const QString& eventName)> OnElementEvent;
    // (has selection, 0); the first value is kept as HasSelection.
    std::function<void(std::int32_t a, std::int32_t b)> OnSelectionChanged;
    // A right click in the view, at a screen point.
    std::function<void(const QPoint& screenPoint)> OnContextMenu;
    // The viewer's window, once made: the owner registers it for the dialog keys.
    std::function<void(QWidget* view)> OnViewCreated;

    // The markup a status's content becomes: plain text escaped; HTML reduced to simple markup whose
    // links and pictures are http or https addresses (scripts, styles, event attributes dropped).
    static QString StatusContentHtml(const QString& plain, const QString& html);
    static QString SanitizeStatusHtml(const QString& html);
    // Fills "[PvName]" placeholders and "%n:s" arguments in one pass: inserted values are not read
    // again. Unknown placeholders stay as they are.
    static QString FillTemplate(const QString& text, const QHash<QString, QString>& values, const QStringList& args);
    // The avatar's address: the sender's picture address when it is a web address, else the
    // picture written to folder as "<Id>.png"; empty when there is none or it cannot be written.
    static QString AvatarAddress(const TPvQjMicroBlogPostTargetRec& sender, const QString& folder);
    // "Published on ..." and "via ..." of the extra line (values escaped).
    static QString ExtraLine(double postTime, const TPvLkMicroBlogSourceRec& source);

private:
    void prepareFolder();
    void prepareImages();
    void render(const TPvLkMicroBlogPostRec& post);
    QString retweetBlock(const TPvLkMicroBlogPostRec& post, const QString& eventAttr);
    QString userPermalink(std::int32_t hostId, const TPvQjMicroBlogPostTargetRec& sender) const;
    void pageLoaded(bool ok);

    pv::IntfPtr<IPvJMicroBlogViewer> m_viewer;
    QWidget* pnlContainer = nullptr;
    QWidget* pnlProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QWidget* m_view = nullptr;
    QString m_folder;
    QString m_quoteImage;
    QString m_retweetImage;
    QString m_styleSheet;
    QString m_pageFile;
    bool m_notInitialised = true;
    bool m_hasSelection = false;
    bool m_pageReady = false;
    // What was asked to show before the page had loaded.
    bool m_pending = false;
    TPvLkMicroBlogPostArray m_pendingPosts;

private slots:
    void onLoadFinished(bool ok);
};
