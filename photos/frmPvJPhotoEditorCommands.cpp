// The photo editor window's picture commands: the plug-in effects, saving a copy, sharing and the
// plug-in options.
#include "photos/frmPvJPhotoEditor.h"

#include "core/PvJAppPathController.h"
#include "core/PvPluginManager.h"
#include "core/PvQjFileStorage.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "photo_editor/PvLkPhotoEditor.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// Picks the folder in three steps: the plug-in manager's own program folder first, then the path
// controller's plug-in path, and without a controller the Plugin folder beside the executable.
QString photoPluginFolder()
{
    QString folder = TPvPluginManager::ProgramPluginFolder();
    if (folder.isEmpty())
        folder = PvJAppPathController ? PvJAppPathController->GetPluginPath()
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/Plugin/");
    return folder;
}

// The icon of a plug-in's picture file, when the file is there.
void setEffectIcon(QAction* action, const QString& large, const QString& small)
{
    // Both files go into one icon, so Qt can pick the one nearer the size it draws. Empty names
    // and missing files are skipped, and with neither file present the action keeps whatever icon
    // it had.
    QIcon icon;
    for (const QString& file : {large, small})
        if (!file.isEmpty() && QFileInfo::exists(file))
            icon.addFile(file);
    if (!icon.isNull())
        action->setIcon(icon);
}

} // namespace

void TfrmPvJPhotoEditor::buildPluginMenu()
{
    // A second call must do nothing: it would connect acOptions again and add the effect buttons
    // twice.
    if (m_plugins)
        return;
    m_plugins = std::make_unique<TPvPluginManager>(photoPluginFolder());
    // The one reader of the enabled list, as the options page writes it.
    m_plugins->OnLoadEnabledList = [](QStringList& list) {
        // Without a file storage the path stays empty and the default list is used, so effects can
        // load before any settings file is known.
        const QString file = PvQjFileStorage ? PvQjFileStorage->FilePath(27) : QString();
        if (file.isEmpty())
            list = TfrmPvQjOptions::DefaultPluginEnabledList();
        else
            TfrmPvQjOptions::ReadPluginEnabledList(file, list);
    };
    m_plugins->OnLoadFailed = [this](const QStringList& failed) {
        ShowWarningMessage(QStringLiteral("Failed to load the following plugins: \n\n%1").arg(failed.join(QLatin1Char('\n'))), this);
    };
    // The handlers are set before the two calls below. Each function the manager reports comes in
    // here and becomes a button or a drop-down entry.
    m_plugins->OnRegisterPhotoFunction = [this](const TPvFunctionPointer& function) { addEffect(function); };
    connect(acOptions, &QAction::triggered, this, [this] {
        // The options window is a child of this one. If it is destroyed along with its parent
        // while it is open, the QPointer turns null and the delete does nothing.
        QPointer<TfrmPvQjOptions> options = new TfrmPvQjOptions(this);
        options->ShowOptionsPage(19, 0);
        delete options.data();
    });
    // An exception from the plug-ins ends in a warning and the window stays usable. Effects added
    // before it keep their buttons.
    try {
        m_plugins->LoadEnabledList();
        m_plugins->RegisterPhotoFunctions();
    } catch (const std::exception& e) {
        ShowWarningMessage(QString::fromUtf8(e.what()), this);
    }
    // With no effect buttons the whole ribbon group is hidden rather than shown empty.
    m_editGroup->setVisible(!m_editGroup->buttons().isEmpty());
}

void TfrmPvJPhotoEditor::addEffect(const TPvFunctionPointer& function)
{
    // Functions of other categories are dropped without a message.
    if (function.Category != 3)
        return;
    auto* action = new QAction(function.Caption, this);
    action->setObjectName(QStringLiteral("acEffect_") + function.FunctionName);
    action->setToolTip(function.Hint);
    action->setStatusTip(function.Hint);
    // updatePictureCommands finds the effect actions by this property, so an action without it
    // would stay enabled when there is no picture.
    action->setProperty("pvEffect", function.Index);
    setEffectIcon(action, function.LargeImageFile, function.SmallImageFile);
    // Kept on the window so the picture commands' state reaches it.
    addAction(action);
    // The index is copied because the lambda outlives the function reference, which is the
    // caller's.
    const int index = function.Index;
    connect(action, &QAction::triggered, this, [this, index] { ApplyEffect(index); });
    if (function.GroupId.isEmpty()) {
        m_editGroup->addLargeButton(action);
        return;
    }
    // The functions of one group share one drop-down.
    QMenu* menu = m_groupMenus.value(function.GroupId);
    // The first function of a group makes the drop-down and gives it its caption, hint and icons;
    // later functions with the same GroupId only add an entry.
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("mnuEffectGroup_") + function.GroupId);
        auto* groupAction = new QAction(function.GroupCaption, this);
        groupAction->setObjectName(QStringLiteral("acEffectGroup_") + function.GroupId);
        groupAction->setToolTip(function.GroupHint);
        groupAction->setStatusTip(function.GroupHint);
        setEffectIcon(groupAction, function.GroupLargeImageFile, function.GroupSmallImageFile);
        m_editGroup->addDropDownButton(groupAction, menu);
        m_groupMenus.insert(function.GroupId, menu);
    }
    menu->addAction(action);
}

// Passes the shown picture to a plug-in by way of a file: the editor writes it to the work folder,
// the plug-in gets that path with height and width, and the file it names in return is loaded in
// place of the picture.
void TfrmPvJPhotoEditor::ApplyEffect(int functionIndex)
{
    if (!m_editor || !m_hasPicture || !m_plugins)
        return;
    const pv::HourglassCursor hourglass;
    // Stays empty when there is no work folder or the editor wrote nothing; both cases end in the
    // same error message.
    QString saved;
    if (!m_workFolder.isEmpty())
        m_editor->SaveToFile(m_workFolder, QString(), QString(), saved);
    if (saved.isEmpty()) {
        ShowErrorMessage(QStringLiteral("The picture cannot be written to the working folder."), this);
        return;
    }
    TPvLkEditorPhotoInfoRec info;
    m_editor->GetPhotoInfo(info);
    TPvPluginImageRec result;
    // An effect that fails or gives nothing back leaves the picture as it is.
    if (!m_plugins->CallImageFunction(functionIndex, {saved, info.Height, info.Width}, result) ||
        result.FileName.trimmed().isEmpty())
        return;
    m_editor->LoadFromFile(result.FileName);
    // The new picture can have another zoom range, so the slider is set again. A minimum of 0 is
    // raised to 1: a range of 0 to 400 becomes 1 to 400.
    std::int32_t minZoom = 0, maxZoom = 400;
    m_editor->GetZoomRange(minZoom, maxZoom);
    tbZoom->setRange(std::max(1, int(minZoom)), int(maxZoom));
    updateStatus();
    updateViewModeButton();
}

void TfrmPvJPhotoEditor::SavePhotoAs()
{
    if (!m_editor || !m_hasPicture)
        return;
    // Falls back to the system's pictures folder when there is no path controller or it gives no
    // path.
    QString folder = PvJAppPathController ? PvJAppPathController->GetMyPicturesPath() : QString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Only the name's last part: a name is no path.
    const QString initial = QFileInfo(cxtedPhotoName->text().trimmed()).fileName();
    QString saved;
    m_editor->SaveToFile(folder, initial, QStringLiteral("Save As"), saved);
    // A folder that cannot be written is said, not passed over.
    auto* editor = static_cast<TPvLkPhotoEditor*>(m_editor->GetEditorObject());
    // An empty result alone is not reported. The message appears only when the editor also names a
    // path it failed to write.
    if (saved.isEmpty() && editor && !editor->FailedSavePath().isEmpty())
        ShowErrorMessage(QStringLiteral("The photo cannot be saved to \"%1\".").arg(editor->FailedSavePath()), this);
}

void TfrmPvJPhotoEditor::Share()
{
    // The properties are stored first, so a missing name or description, or a failed save, stops
    // the sharing before a wizard opens.
    if (m_photoGone || !SaveProperties())
        return;
    if (dmImageUploadMethod && dmImageUploadMethod->HasConfiguredTargets()) {
        const pv::HourglassCursor hourglass;
        if (UploadWizardRunner())
            UploadWizardRunner()(this, {{m_photoId, 0}});
        return;
    }
    // With no upload target set up, the account wizard is offered instead. It runs only after a
    // Yes and when the program has supplied the hook; the share itself must then be started again.
    if (AskYesNo(QStringLiteral("You have not yet set up your web album account. Do you want to set up now?"), this) == kMrYes &&
        PhotoHooks().RunAccountWizard)
        PhotoHooks().RunAccountWizard(1, 0, 0);
}
