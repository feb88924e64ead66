/*
 * Gives the editor window's source files common includes, inline helpers and the body of Run.
 * Window commands pass a lambda to Run, which calls it only while a task exists and turns a
 * standard exception into an error box worded by ErrorText. The body stands here because a
 * template must be visible wherever it is instantiated. The using directive opens the helper
 * namespace to each file that includes this one, so names added there must not clash with theirs.
 */
#pragma once
// What the parts of the editor window share: includes, small helpers and the command runner.
#include "editor_window/frmPvJRichTextEditor.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/dmResourceManager.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "editor/dmArticleManagerUtils.h"
#include "core/PvJSearchManager.h"
#include "core/PvJEditorPluginHost.h"
#include "editor_window/PvJFormatGlyphs.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/PvJTableSizeGrid.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/PvdxColorPicker.h"
#include "editor_window/framEmoticonGrid.h"
#include "editor_window/framRecentArticle.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"
#include "editor_window/framSymbols.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJDlgHyperlinkEditor.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"
#include "editor_window/frmPvJWizardInsertVideo.h"
#include "editor_window/frmPvJWizardPrintSetup.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "core/controls/PvcxPopupEdit.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/dmArticleBlogInfoUtils.h"
#include "publishing/framArticleCategory.h"
#include "publishing/framBlogCategories.h"
#include "publishing/framArticleWPPageProperties.h"
#include "publishing/framBlogArchive.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/framMyComment.h"
#include "publishing/framVisitorComment.h"
#include "platform/widgets/CommandBar.h"
#include "task_hub/PvLkPublishBlogComplete.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCursor>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <memory>

namespace pvew_detail {

constexpr double kNoTime = pv::kDateTimeNotSet;

// Loading and code changes must not mark the entry modified.
using LoadingScope = QScopedValueRollback<bool>;

// The article utilities' pickers are shared by every editor window: the one that opens a picker
// takes it into its drop-down.
inline void AdoptSharedPicker(QWidget* frame, QWidget* holder)
{
    // The frame is already in this drop-down, so its place in the layout stays as it is.
    if (frame->parentWidget() == holder)
        return;
    // The holder must already have a layout. Changing a widget's parent hides it, so without the
    // show() below the picker would stay invisible in its new drop-down.
    frame->setParent(holder);
    holder->layout()->addWidget(frame);
    frame->show();
}

inline QString ErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace pvew_detail
using namespace pvew_detail;

// Calls f at once, so lambdas may capture the caller's locals by reference. An exception not
// derived from std::exception passes through. After a caught one the caller carries on, so results
// that f fills in need a sensible starting value.
template <typename F> void TfrmPvJRichTextEditor::Run(F&& f)
{
    if (!m_task)
        return;
    try {
        f();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
    }
}
