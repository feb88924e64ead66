#pragma once
// What the photo views reach above them: the program fills these when it starts. A command whose
// hook is unset is disabled with the reason.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

struct TPvJPhotoHooks {
    // The main window's add-photo command (the add-photo wizard).
    std::function<void()> NewPhoto;
    // Opens the photo in the photo editor window.
    std::function<void(std::int64_t photoId)> OpenPhotoEditor;
    // The upload-photo wizard with the photos to share.
    std::function<void(const QList<std::int64_t>& photoIds)> SharePhotos;
    // The set-up the web album tree's "&Setup" runs: 0 picture upload method, 1 photo sharing,
    // 2 online storage.
    std::function<void(int mode)> RunSetup;
    // The web album account wizard: mode 0 new target, 1 new photo-service account, 2 edit the
    // account (id, kind), 3 refresh the account's albums (id).
    std::function<void(int mode, int accountId, int kind)> RunAccountWizard;
    // The online storage wizard on an FTP account.
    std::function<void(int accountId)> EditFTPAccount;
    // A private message to the main window (posted).
    std::function<void(int message, std::int64_t wParam, std::int64_t lParam)> PostMainWindowMessage;
    // Opens an http or https address in the system browser.
    std::function<void(const QString& url)> OpenURL;
};

TPvJPhotoHooks& PhotoHooks();

// The reason given on the commands that the photo editor window, sharing and local browsing bring.
inline const QString kPhotoWindowsReason = QStringLiteral("The photo editor and sharing come with the photo windows.");
// The reason given on the account commands until the account wizards come.
inline const QString kAccountWizardReason = QStringLiteral("Web album accounts are set up with the online storage wizards.");
