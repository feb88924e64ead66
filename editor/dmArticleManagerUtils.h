#pragma once
// The one way other subsystems reach articles: opening, creating and closing article tasks, and
// passing editor options to the open editors. Created by the start-up sequence without owner; the
// article manager comes into being on first use, so start-up pays nothing for it.
#include "core/dmResourceManager.h"
#include "editor/PvQjArticleManager.h"

#include <QBuffer>
#include <functional>
#include <memory>


class TdmArticleManagerUtils {
public:
    TdmArticleManagerUtils();
    ~TdmArticleManagerUtils();
    TdmArticleManagerUtils(const TdmArticleManagerUtils&) = delete;
    TdmArticleManagerUtils& operator=(const TdmArticleManagerUtils&) = delete;

    // Opens the editor window on a task (the editor window registers itself here; the integer is the
    // blogging data's value for opened entries, 0 for new ones).
    using WindowOpener = std::function<void(const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& titleFont, int value)>;
    static void SetWindowOpener(WindowOpener opener);

    void GetArticleManager(pv::IntfPtr<IPvQjArticleManager>& manager);
    void ReadDefaultFont();
    void NewArticleInCollection(std::int32_t collectionId);
    void NewArticleOnDate(double date);
    void NewArticle();
    void OpenArticle(std::int32_t articleId);
    void CloseArticleTask(std::int32_t articleId);
    void SetAuthenticateToken(const TPvQjDBAuthenticateToken& token);
    std::uint8_t GetDefaultEditor();
    void ApplyEditorFontOptions();
    void SetEmoticonAutoChange(bool value);
    void SetCtrlClickLinks(bool value);
    void SetShowBookmarks(bool value);
    void ReloadBlogPostsOfOpenArticles();
    const TPvQjDefaultFontRec& DefaultFont() const { return FDefaultFont; }

private:
    IPvQjArticleManager& Manager();
    void OpenWindow(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int value);

    pv::IntfPtr<IPvQjArticleManager> FArticleManager;
    TPvQjDefaultFontRec FDefaultFont;
    TPvQjDBAuthenticateToken FToken;
    bool FHasToken = false;
};

// Set while the object exists.
extern TdmArticleManagerUtils* dmArticleManagerUtils;
