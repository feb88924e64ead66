#pragma once
// Typed access to the two settings files read before a database is open: "DBLogin.ini" (recent
// databases and backups, remembered passwords, automatic sign-in, restore folder) and "AppOption.ini".
#include "platform/Colors.h"
#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TPvQjDefaultFontInfoRec {
    QString Name;
    int Size = 10;
    pv::TColor Color = 0; // stored as an RGB value
};

struct TPvQjStartupModeInfoRec {
    int Mode = 0;
    QString Name;
};

// The writers never raise; a failed write returns false and is otherwise lost.
class TPvQjFileDataUtilsBase : public pv::IniFile {
public:
    explicit TPvQjFileDataUtilsBase(const QString& fileName);
    bool WriteString(const QString& section, const QString& ident, const QString& value) override;
    bool WriteInteger(const QString& section, const QString& ident, int value) override;
    bool WriteBool(const QString& section, const QString& ident, bool value) override;
};

class TPvQjFileDataUtilsLogin : public TPvQjFileDataUtilsBase {
public:
    // fileName: the full path of "DBLogin.ini" in the settings tree.
    explicit TPvQjFileDataUtilsLogin(const QString& fileName);

    bool ReadRecentDatabases(QStringList& list) const;
    bool ReadRecentBackups(QStringList& list) const;
    void AddRecentDatabase(const QString& path);
    void AddRecentBackup(const QString& path);
    bool RemoveRecentDatabase(const QString& path);
    bool RemoveRecentBackup(const QString& path);
    int GetMaxRecentDatabases() const;
    int GetMaxRecentBackups() const;

    // The enciphered text only; enciphering is the caller's.
    void WriteRememberedPassword(const QString& path, const QString& enciphered);
    QString ReadRememberedPassword(const QString& path) const;
    void DeleteRememberedPassword(const QString& path);

    int GetAutoSignIn(const QString& path) const;
    void SetAutoSignIn(const QString& path, int value);
    QString GetRestoreTo() const;
    void SetRestoreTo(const QString& folder);

private:
    bool ReadList(const QString& section, QStringList& list) const;
    void AddToList(const QString& section, const QString& optionSection, const QString& path);
    bool RemoveFromList(const QString& section, const QString& optionSection, const QString& path);
    void WriteList(const QString& section, const QString& optionSection, const QStringList& list);
};

enum class TPvQjActionAfterPublish { None = 0, CloseEditor = 1, ClearEditor = 2 };

class TPvQjFileDataUtilsAppOptions : public TPvQjFileDataUtilsBase {
public:
    // fileName: the full path of "AppOption.ini" in the settings tree.
    explicit TPvQjFileDataUtilsAppOptions(const QString& fileName);

    // General
    int GetStartupMode() const;
    void SetStartupMode(int value);
    int GetCloseMainFormAction() const;
    void SetCloseMainFormAction(int value);
    int GetBlogSignatureId() const;
    void SetBlogSignatureId(int value);
    int GetBlogSignatureIconSize() const;
    void SetBlogSignatureIconSize(int value);
    bool GetShowContextLabel() const;
    void SetShowContextLabel(bool value);
    bool GetAutoVersionUpdateCheckSP() const { return true; }
    void SetAutoVersionUpdateCheckSP();
    void SetMBlogFriendDisplayLayout(int value);
    void SetMBlogStatusDisplayLayout(int value);
    void SetMBlogStatusViewMode(int value);
    bool GetShowMyNotesModule() const { return true; }
    bool GetShowMyOrganizerModule() const { return true; }
    bool GetShowMyPhotoModule() const { return true; }
    void SetShowHideMyOrganizerModule(bool value);
    void SetShowHideMyPhotoModule(bool value);
    static QList<TPvQjStartupModeInfoRec> GetStartupModes();

    // Article
    TPvQjDefaultFontInfoRec GetArticleEditorFont() const;
    void SetArticleEditorFont(const TPvQjDefaultFontInfoRec& font);
    TPvQjDefaultFontInfoRec GetSourceEditorFont() const;
    void SetSourceEditorFont(const TPvQjDefaultFontInfoRec& font);
    bool GetSourceEditorWordWrap() const;
    void SetSourceEditorWordWrap(bool value);
    int GetDefaultInsertPicAction() const;
    void SetDefaultInsertPicAction(std::uint8_t value);

    // MyArticle
    int GetMyArticleArticleViewMode() const;
    void SetMyArticleArticleViewMode(int value);
    int GetMyArticleDataFilter() const;
    void SetMyArticleDataFilter(std::uint8_t value);
    int GetPostCommentDataFilter() const;
    void SetPostCommentDataFilter(std::uint8_t value);

    // Blog
    int GetBrowseAfterPublish() const;
    void SetBrowseAfterPublish(std::uint8_t value);
    int GetCloseEditorAfterPublish() const;
    void SetCloseEditorAfterPublish(std::uint8_t value);
    // The alert kind; maxCount receives the most comments to show.
    int GetIncomingCommentAlert(int& maxCount) const;
    void SetIncomingCommentAlert(std::uint8_t kind, int maxCount);

    // MicroBlog
    TPvQjActionAfterPublish GetActionAfterPublish() const;
    QString GetActionAfterPublishText() const; // the display text
    void SetActionAfterPublish(TPvQjActionAfterPublish value);
    int GetIncomingMessageAlert(int& maxCount) const;
    void SetIncomingMessageAlert(std::uint8_t kind, int maxCount);
    int GetMicroblogArchiveFriendFilter() const;
    void SetMicroblogArchiveFriendFilter(int value);
    bool GetPinRecipient() const;
    void SetPinRecipient(bool value);
    int GetMicroblogTweetBrowserCardPanelWidth() const;
    void SetMicroblogTweetBrowserCardPanelWidth(int value);

    // MyOrganizer
    int GetMyOrganizerLastActiveView() const;
    void SetMyOrganizerLastActiveView(int value);
    int GetMyOrganizerDayViewMinutes() const;
    void SetMyOrganizerDayViewMinutes(int value);
    bool GetMyOrganizerSchedulerResource() const;
    void SetMyOrganizerSchedulerResource(bool value);

    // Services: the maker's web endpoints, empty (not configured) unless set.
    QString GetCommunityServiceAddress() const;
    void SetCommunityServiceAddress(const QString& value);
    QString GetContextMessageListAddress() const;
    void SetContextMessageListAddress(const QString& value);

    // The first of "Segoe Print", "Trebuchet MS" that is installed, else "Arial".
    static QString DefaultArticleEditorFontName();

private:
    TPvQjDefaultFontInfoRec ReadFont(const QString& prefix, const QString& defaultName) const;
    void WriteFont(const QString& prefix, const TPvQjDefaultFontInfoRec& font);
};
