#pragma once
// The program's dialog factory: one open-file dialog that remembers, per kind of file (documents,
// pictures, databases), the folder of the last file picked, and the task-dialog object.
#include "core/ui/PvJLibDlg.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "system_service/PvSystemServiceIntf.h"

struct TPvQjFileFilterItemRec {
    QString Name;
    QString Mask; // patterns separated by ';'
};
using TPvQjFileFilterItemArray = QList<TPvQjFileFilterItemRec>;

struct TPvQjWinBrowseDialogSettingsRec {
    QString InitialFolder;
    QString DefaultExtension;
    TPvQjFileFilterItemArray Filters;
};

// Kinds of file; any other value means documents.
inline constexpr std::uint8_t kBrowseDocuments = 0;
inline constexpr std::uint8_t kBrowsePictures = 1;
inline constexpr std::uint8_t kBrowseDatabases = 2;

struct IPvJWinBrowseDialog : IInterface {
    PV_INTERFACE(IPvJWinBrowseDialog, IInterface, "{F4E2A903-4023-4A1E-B4B4-D388EAF194DC}")
    virtual void GetSettings(std::uint8_t Kind, TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void GetPictureSettings(TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void SetPictureSettings(const TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void GetDatabaseSettings(TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void SetDatabaseSettings(const TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void GetDocumentSettings(TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
    virtual void SetDocumentSettings(const TPvQjWinBrowseDialogSettingsRec& Settings) = 0;
};

struct IPvJOpenDialog : IPvJWinBrowseDialog {
    PV_INTERFACE(IPvJOpenDialog, IPvJWinBrowseDialog, "{3A7D796A-4DE8-4BC8-ABB0-92B2469D4291}")
    // Lets the user pick one existing file; the folder of the file becomes the kind's initial folder.
    virtual bool Execute(std::uint8_t Kind, const QString& Title, const QString& Reserved, QString& FileName) = 0;
    // One or more files (full paths) into Files, replacing its content; false when Files is null.
    virtual bool ExecuteMulti(std::uint8_t Kind, const QString& Title, const QString& Reserved,
                              QStringList* Files) = 0;
};

class TPvJWinBrowseDialog : public pv::InterfacedObject<IPvJOpenDialog> {
public:
    void GetSettings(std::uint8_t Kind, TPvQjWinBrowseDialogSettingsRec& Settings) override;
    void GetPictureSettings(TPvQjWinBrowseDialogSettingsRec& s) override { s = m_settings[1]; }
    void SetPictureSettings(const TPvQjWinBrowseDialogSettingsRec& s) override { m_settings[1] = s; }
    void GetDatabaseSettings(TPvQjWinBrowseDialogSettingsRec& s) override { s = m_settings[2]; }
    void SetDatabaseSettings(const TPvQjWinBrowseDialogSettingsRec& s) override { m_settings[2] = s; }
    void GetDocumentSettings(TPvQjWinBrowseDialogSettingsRec& s) override { s = m_settings[0]; }
    void SetDocumentSettings(const TPvQjWinBrowseDialogSettingsRec& s) override { m_settings[0] = s; }
    void SetSettings(std::uint8_t Kind, const TPvQjWinBrowseDialogSettingsRec& Settings);

    // "Name (*.a *.b)" entries for the file dialog, in filter order.
    static QStringList FilterList(const TPvQjFileFilterItemArray& filters);

protected:
    static int slot(std::uint8_t kind) { return kind == 1 || kind == 2 ? kind : 0; }
    TPvQjWinBrowseDialogSettingsRec m_settings[3];
};

// The open dialog: the toolkit's own (non-native) file dialog for every kind, with the kind's title,
// filters, folder and default extension.
class TPvJOpenDialog : public TPvJWinBrowseDialog {
public:
    bool Execute(std::uint8_t Kind, const QString& Title, const QString& Reserved, QString& FileName) override;
    bool ExecuteMulti(std::uint8_t Kind, const QString& Title, const QString& Reserved, QStringList* Files) override;

private:
    bool run(std::uint8_t Kind, const QString& Title, bool multi, QStringList& files);
};

struct IPvJDialogs : IInterface {
    PV_INTERFACE(IPvJDialogs, IInterface, "{93E1D155-A1A7-4A4C-9E69-80D5D2C1DAF9}")
    virtual pv::IntfPtr<IPvJOpenDialog> GetOpenDialog() = 0;
    virtual TPvJLibDlg* GetMessageDialog() = 0;
};

class TPvJDialogs : public pv::InterfacedObject<IPvJDialogs> {
public:
    // The folders come from the system service; without one given, it is bound from its library.
    explicit TPvJDialogs(pv::IntfPtr<IPvSystemService> systemService = {});
    ~TPvJDialogs() override;

    pv::IntfPtr<IPvJOpenDialog> GetOpenDialog() override { return m_openDialog; }
    TPvJLibDlg* GetMessageDialog() override { return &m_messageDialog; }

private:
    pv::IntfPtr<IPvSystemService> m_systemService;
    pv::IntfPtr<IPvJOpenDialog> m_openDialog;
    TPvJLibDlg m_messageDialog;
};
