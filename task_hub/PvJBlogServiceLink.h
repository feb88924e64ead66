#pragma once
// The hub's link to the blog service: its blog manager, bound by the program after sign-in, and the
// program's view of the entries (the article task lives above the hub: the program fills that slot).
// Made, used and let go on the main thread; the blog manager's reports come back to it there.
#include "companion/PvBlogService/PvBlogServiceIntf.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TPvJBlogServiceLink {
public:
    // Tells every open form (message, WParam, LParam).
    using Broadcast = std::function<void(int msg, qintptr wParam, qintptr lParam)>;
    explicit TPvJBlogServiceLink(Broadcast broadcast);
    // Stops the bound blog manager; reports still on their way are dropped.
    ~TPvJBlogServiceLink();
    TPvJBlogServiceLink(const TPvJBlogServiceLink&) = delete;
    TPvJBlogServiceLink& operator=(const TPvJBlogServiceLink&) = delete;

    // Its workers open the database with the token, passwords with the passkey. Binding again stops
    // the earlier one; an empty one unbinds.
    void Bind(const pv::IntfPtr<IPvLkBlogManager>& manager, const TPvQjDBAuthenticateToken& token, const QString& passkey);
    pv::IntfPtr<IPvLkBlogManager> Manager() const;
    // The bound blog manager, or one bound now from the blog service without a database (the
    // community host's requests need none; a later Bind replaces it). Empty without the library.
    pv::IntfPtr<IPvLkBlogManager> EnsureManager();

    // The community host's reports, carried to the main thread; dropped when the link has gone or
    // the handler is empty by then. Kept across bindings.
    struct CommunityEvents {
        std::function<void(const TPvLkGetUserInfoCompleteRec&)> UserInfo;
        std::function<void(const TPvLkSignUpCompleteRec&)> SignUp;
        std::function<void(const TPvLkCreateBlogCompleteRec&)> CreateBlog;
        std::function<void(const TPvLkTaskGetBlogListCompleteRec&)> BlogLists;
        std::function<void(const TPvLkAccountAlertRec&)> Alert;
    };
    void SetCommunityEvents(const CommunityEvents& events);
    // The hub's own registrations: made on every manager bound from now on, cleared when it is let go
    // (after its workers have stopped). Empty hooks register nothing.
    using ManagerHook = std::function<void(IPvLkBlogManager&)>;
    void SetManagerHooks(ManagerHook subscribe, ManagerHook unsubscribe);
    // The blog service's settings file (addresses and keys of its hosts): the blog manager bound
    // before or after reads it.
    void SetSettingsFile(const QString& fileName);
    // The blog manager bound before or after gets it.
    void SetArticleSource(const pv::IntfPtr<IPvLkBlogArticleSource>& source);
    pv::IntfPtr<IPvLkBlogArticleSource> ArticleSource() const;
    // The comments of the entry's posts: the end reaches the forms as 2329 (entry id, number of new
    // comments). False with the reason while no blog manager is bound or it takes no request.
    bool SyncComments(std::int32_t articleId, QString& reason);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
