#pragma once
// The online storage wizard as the program runs it: the real hub and photo library, a full-schema
// database copy, the FTP peers of FTPPeerFixture.h. Message boxes are answered by the test and the
// main window's messages recorded.
#include "FTPPeerFixture.h"
#include "WizardFixture.h"

#include "blog_accounts/ui/dmOnlineStorageWizard.h"
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"
#include "photos/PvJPhotoHooks.h"
#include "platform/data/DataCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <tuple>

namespace onlinestoragetest {

using Wizard = TfrmPvJWizardOnlineStorage;
using WizardDrive = std::function<void(Wizard*)>;

class OnlineStorageFixture : public wizardtest::WizardFixture, public ftppeers::FTPPeerSuite {
protected:
    static void SetUpTestSuite()
    {
        wizardtest::WizardFixture::SetUpTestSuite();
        StartPeers();
    }
    static void TearDownTestSuite() { StopPeers(); }

    void SetUp() override
    {
        wizardtest::WizardFixture::SetUp();
        ASSERT_TRUE(peers->started()) << peers->errorText().toStdString();
        hub->SetFTPCAFile(peers->secure().caFile());
        previousHooks = PhotoHooks();
        PhotoHooks().PostMainWindowMessage = [this](int message, std::int64_t w, std::int64_t l) { posted.append({message, w, l}); };
    }
    void TearDown() override
    {
        PhotoHooks() = previousHooks;
        wizardtest::WizardFixture::TearDown();
    }

    // Runs an entry of a new wizard (Execute, AddAccount, EditAccount); drive acts once it is up
    // (Cancel is pressed afterwards until it has closed). Returns the entry's result.
    bool runWizard(const std::function<bool(Wizard*)>& entry, const WizardDrive& drive)
    {
        auto wizard = std::make_unique<Wizard>();
        QPointer<Wizard> w(wizard.get());
        uitest::whenModal([drive, w](QWidget* shown) {
            if (!w || shown != w)
                return;
            drive(w);
            for (int i = 0; i < 10 && w && w->isVisible(); ++i) {
                w->acCancel->setEnabled(true);
                w->acCancel->trigger();
                pvtest::pumpUntil([&] { return !w || !w->isVisible() || w->Data()->WorkState == TdmOnlineStorageWizard::wsIdle; });
            }
            if (w && w->isVisible())
                w->reject();
        });
        const bool result = entry(wizard.get());
        lastWizardAccountSelected = wizard->IsAccountSelected();
        wizard.reset();
        uitest::flushDeletes();
        return result;
    }

    // Waits until no work runs and the page shows.
    static bool waitPage(Wizard* w, int page)
    {
        return pvtest::pumpUntil([&] { return w->Data()->WorkState == TdmOnlineStorageWizard::wsIdle && w->GetActivePageIndex() == page; });
    }

    static void next(Wizard* w) { w->acNext->trigger(); }

    // Page 3 and 4 filled in and Next pressed on each; the listing's end is waited for.
    static void enterServerAndLogin(Wizard* w, const QString& host, int port, const QString& name,
                                    const QString& password = ftppeers::kPassword, const QString& user = ftppeers::kUser)
    {
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPServerInfo);
        w->edtHostName->setText(host);
        w->sePort->setValue(port);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);
        w->edtAccountName->setText(name);
        w->edtUserName->setText(user);
        w->edtPassword->setText(password);
        next(w);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return w->Data()->WorkState == TdmOnlineStorageWizard::wsIdle; }));
    }

    // Double-clicks the folder tree's node with that text (":: Default ::" the current folder).
    static void doubleClickFolder(Wizard* w, const QString& text)
    {
        QTreeView* tree = w->tlFolders;
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        tree->setCurrentIndex(found.first());
        emit tree->doubleClicked(found.first());
    }

    // The folder names the tree shows below the current folder.
    static QStringList shownSubFolders(Wizard* w)
    {
        QStringList out;
        QAbstractItemModel* m = w->tlFolders->model();
        const QModelIndex top = m->index(0, 0);
        for (int i = 0; i < m->rowCount(top); ++i)
            out << m->index(i, 0, top).data().toString();
        return out;
    }

    // Pages 6 to 8 of a listed account: the web address and Finish. False when it did not save.
    static bool finishWithWebAddress(Wizard* w, const QString& url)
    {
        next(w);
        if (w->GetActivePageIndex() != Wizard::pgFTPAdvancedInfo)
            return false;
        w->edtWebURL->setText(url);
        next(w);
        if (w->GetActivePageIndex() != Wizard::pgFTPResult)
            return false;
        next(w);
        return true;
    }

    // One stored FTP account as its columns hold it.
    struct StoredAccount {
        int id = 0;
        QString name, host, password, remotePath, url;
    };
    QList<StoredAccount> storedAccounts()
    {
        QList<StoredAccount> out;
        for (const QString& row : pvtest::queryRowsOfFile(
                 file.path(), QStringLiteral("select PQZJF_ID, PQZJF_NAME, PQZJF_HOSTNAME, PQZJF_PASSWORD, PQZJF_REMOTE_PATH, "
                                             "PQZJF_URL_LINK from PV_QZJ_FTP order by PQZJF_ID"))) {
            const QStringList c = row.split(QLatin1Char('|'));
            if (c.size() == 6)
                out.append({c[0].toInt(), c[1], c[2], c[3], c[4], c[5]});
        }
        return out;
    }

    // The folders of an account: name -> (id, default flag).
    QMap<QString, QPair<int, bool>> storedFolders(int accountId)
    {
        QMap<QString, QPair<int, bool>> out;
        for (const QString& row : pvtest::queryRowsOfFile(
                 file.path(), QStringLiteral("select PQZJFD_NAME, PQZJFD_ID, PQZJFD_IS_ROOT from PV_QZJ_FTP_DIR where PQZJFD_PQZJF_ID = %1")
                                  .arg(accountId))) {
            const QStringList c = row.split(QLatin1Char('|'));
            if (c.size() == 3)
                out.insert(c[0], {c[1].toInt(), c[2] == QLatin1String("Y")});
        }
        return out;
    }

    // The main window messages 2321 as (account id, flag).
    QList<QPair<std::int64_t, std::int64_t>> refreshMessages() const
    {
        QList<QPair<std::int64_t, std::int64_t>> out;
        for (const auto& [m, w, l] : posted)
            if (m == 2321)
                out.append({w, l});
        return out;
    }

    // A folder tree below the plain server's top folder.
    static void makeFolders(const QStringList& paths)
    {
        for (const QString& p : paths)
            QDir(peers->plain().root()).mkpath(p);
    }

    TPvJPhotoHooks previousHooks;
    QList<std::tuple<int, std::int64_t, std::int64_t>> posted;
    bool lastWizardAccountSelected = false;
};

} // namespace onlinestoragetest
