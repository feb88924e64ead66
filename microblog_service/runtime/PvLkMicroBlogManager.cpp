#include "microblog_service/runtime/PvLkMicroBlogManager.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerCore.h"

namespace PvMicroBlogManager {
namespace {

class TPvLkMicroBlogManagerClass final : public pv::InterfacedObject<IPvLkMicroBlogManager> {
public:
    explicit TPvLkMicroBlogManagerClass(const TPvLkMicroBlogManagerOptions& options)
        : m_core(std::make_shared<ManagerCore>(options))
    {
        m_core->Open();
        std::weak_ptr<ManagerCore> weak = m_core;
        m_core->RunDue = [weak](const ScheduleEntry& e) {
            if (auto core = weak.lock())
                RunScheduled(*core, e);
        };
    }
    ~TPvLkMicroBlogManagerClass() override
    {
        try {
            m_core->Shutdown();
        } catch (...) {
        }
    }

// Each handler's setter and getter.
#define PV_MBMANAGER_HANDLER(Name, Type)                                                 \
    void Set##Name(const Type& handler) override                                         \
    {                                                                                    \
        m_core->SetHandler([&](Handlers& h) { h.Name = handler; });                      \
    }                                                                                    \
    Type Get##Name() override { return m_core->GetHandler(&Handlers::Name); }
    PV_MBMANAGER_HANDLER(OnTaskFinished, TPvLkMicroBlogEvent<TPvLkTaskActionRec>)
    PV_MBMANAGER_HANDLER(OnError, TPvLkMicroBlogErrorEvent)
    PV_MBMANAGER_HANDLER(OnVerifyAccountComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogVerifyAccountCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupUserGroupComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupUserGroupProgress, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupProgressRec>)
    PV_MBMANAGER_HANDLER(OnBackupStatusGroupComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupStatusGroupProgress, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupProgressRec>)
    PV_MBMANAGER_HANDLER(OnPublishStatusComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec>)
    PV_MBMANAGER_HANDLER(OnDeleteStatusComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogDeleteStatusCompleteRec>)
    PV_MBMANAGER_HANDLER(OnFriendShipMaintainanceComplete,
                         TPvLkMicroBlogEvent<TPvLkMicroBlogFriendShipMaintainanceCompleteRec>)
    PV_MBMANAGER_HANDLER(OnAutoUpdateNeed, TPvLkMicroBlogEvent<TPvLkMicroBlogAutoUpdateNeedInfoRec>)
    PV_MBMANAGER_HANDLER(OnGetUserDetailComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogGetUserDetailCompleteRec>)
    PV_MBMANAGER_HANDLER(OnGetStatusGroupLatestIDComplete,
                         TPvLkMicroBlogEvent<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec>)
    PV_MBMANAGER_HANDLER(OnOrganizeFavouriteComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogOrganizeFavouriteCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBlocksMaintainanceComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBlocksMaintainanceCompleteRec>)
    PV_MBMANAGER_HANDLER(OnPrepareLoginComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogPrepareLoginCompleteRec>)
    PV_MBMANAGER_HANDLER(OnLoginComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogLoginCompleteRec>)
    PV_MBMANAGER_HANDLER(OnQueryAccount, TPvLkMicroBlogQueryAccountEvent)
    PV_MBMANAGER_HANDLER(OnQueryFriend, TPvLkMicroBlogQueryFriendEvent)
    PV_MBMANAGER_HANDLER(OnSaveArticleToImage, TPvLkMicroBlogEvent<TPvLkSaveArticleToImageInfoRec>)
#undef PV_MBMANAGER_HANDLER

    void SetDefaultUserPicture(QIODevice* stream) override
    {
        if (!stream)
            return;
        if (!stream->isSequential())
            stream->seek(0);
        m_core->SetDefaultPicture(stream->readAll());
    }

    std::int32_t PrepareLogin(const TPvLkMicroBlogPrepareLoginRec& request) override
    {
        auto r = request;
        stamp(r, kActPrepareLogin, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 11, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogPrepareLoginCompleteRec, TPvLkMBTaskPrepareLoginRec, TPvLkMBTaskPrepareLoginCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnPrepareLoginComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskPrepareLoginRec{r.TaskAction, signInAccount(r.Account), service,
                                                      signsInByLoopback(r, service.ServiceCode)};
                },
                &IPvLkMicroBlogTask::PrepareLogin, &TPvLkMBTaskEventRec::OnPrepareLoginComplete,
                [](ManagerCore& c, TPvLkMBTaskPrepareLoginCompleteRec& t, TPvLkMicroBlogPrepareLoginCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    d.RequestToken = t.RequestToken;
                    d.RequestTokenSecret = t.RequestTokenSecret;
                    d.SignInUrl = t.SignInUrl;
                    // The sign-in's listener ends with its job's task when that is cancelled.
                    if (!d.RequestToken.isEmpty()) {
                        TPvJMicroBlogLoopbackSignIns& signIns = TPvJMicroBlogLoopbackSignIns::Instance();
                        if (c.IsCancelled(d.TaskAction.TaskID))
                            signIns.Drop(d.RequestToken);
                        else
                            signIns.BindTask(d.RequestToken, d.TaskAction.TaskID);
                    }
                    c.RaiseCopy(&Handlers::OnPrepareLoginComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t Login(const TPvLkMicroBlogLoginRec& request) override
    {
        auto r = request;
        stamp(r, kActLogin, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 12, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogLoginCompleteRec, TPvLkMBTaskLoginRec, TPvLkMBTaskLoginCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnLoginComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskLoginRec{r.TaskAction, signInAccount(r.Account), service, r.RequestToken,
                                               r.RequestTokenSecret, r.Verifier};
                },
                &IPvLkMicroBlogTask::Login, &TPvLkMBTaskEventRec::OnLoginComplete,
                [](ManagerCore& c, TPvLkMBTaskLoginCompleteRec& t, TPvLkMicroBlogLoginCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    d.OAuthToken = t.OAuthToken;
                    d.OAuthTokenSecret = t.OAuthTokenSecret;
                    c.RaiseCopy(&Handlers::OnLoginComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t VerifyAccount(const TPvLkMicroBlogVerifyAccountRec& request) override
    {
        auto r = request;
        stamp(r, kActVerify, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 1, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogVerifyAccountCompleteRec, TPvLkMBTaskVerifyAccountRec, TPvLkMBTaskVerifyAccountCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnVerifyAccountComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    TPvLkMBTaskVerifyAccountRec t{r.TaskAction, taskAccount(r.Account), service};
                    t.Account.UserNames.UserId.clear();
                    t.Account.UserNames.ScreenName.clear();
                    return t;
                },
                &IPvLkMicroBlogTask::VerifyAccount, &TPvLkMBTaskEventRec::OnVerifyAccountComplete,
                [](ManagerCore& c, TPvLkMBTaskVerifyAccountCompleteRec& t, TPvLkMicroBlogVerifyAccountCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Verified = t.Verified;
                    d.SiteIconFile = t.SiteIconFile;
                    d.User = managerUser(t.User);
                    if (d.TaskAction.ExecutionStatus.Success && !d.User.UserId.isEmpty())
                        c.RaiseWithPicture(&Handlers::OnVerifyAccountComplete, d);
                    else
                        c.RaiseCopy(&Handlers::OnVerifyAccountComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t BackupUserGroup(const TPvLkMicroBlogBackupUserGroupRec& request) override
    {
        auto r = request;
        stamp(r, kActUserBackup, false, *m_core);
        for (std::uint8_t group : {1, 2, 3}) {
            if (!(request.Groups & (1u << group)))
                continue;
            auto one = r;
            one.Groups = std::uint8_t(1u << group);
            one.TaskAction.JobID = m_core->NewId();
            m_core->Enqueue(one.TaskAction.TaskID, 2, [one](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
                StartUserBackup(core, one, slot);
            });
        }
        return r.TaskAction.TaskID;
    }

    std::int32_t BackupStatusGroup(const TPvLkMicroBlogBackuStatusGroupRec& request) override
    {
        auto r = request;
        stamp(r, kActStatusBackup, false, *m_core);
        for (std::uint8_t group : {1, 2, 3, 4, 5, 6}) {
            if (!(request.Groups & (1u << group)))
                continue;
            auto one = r;
            one.Groups = std::uint8_t(1u << group);
            one.TaskAction.JobID = m_core->NewId();
            m_core->Enqueue(one.TaskAction.TaskID, 3, [one](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
                StartStatusBackup(core, one, slot);
            });
        }
        return r.TaskAction.TaskID;
    }

    std::int32_t PublishStatus(const TPvLkMicroBlogPublishStatusRec& request) override
    {
        auto r = request;
        stamp(r, kActPublish, true, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 4, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            StartPublish(core, r, slot);
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t DeleteStatus(const TPvLkMicroBlogDeleteStatusRec& request) override
    {
        auto r = request;
        stamp(r, kActDelete, false, *m_core);
        const auto init = [flag = r.Flag](TPvLkMicroBlogDeleteStatusCompleteRec& d) { d.Flag = flag; };
        if (!r.DeleteOnline) {
            // Only the local copy goes: the answer comes at once.
            TPvLkMicroBlogDeleteStatusCompleteRec done;
            init(done);
            done.TaskAction = r.TaskAction;
            done.AccountID = r.Account.AccountID;
            done.Status.Id = r.Id;
            done.Deleted = 1;
            m_core->RaiseCopy(&Handlers::OnDeleteStatusComplete, done);
            return r.TaskAction.TaskID;
        }
        m_core->Enqueue(r.TaskAction.TaskID, 5, [r, init](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogDeleteStatusCompleteRec, TPvLkMBTaskDeleteStatusRec, TPvLkMBTaskDeleteStatusCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnDeleteStatusComplete, init,
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskDeleteStatusRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                      r.Id, r.Flag, r.Kind};
                },
                &IPvLkMicroBlogTask::DeleteStatus, &TPvLkMBTaskEventRec::OnDeleteStatusComplete,
                [](ManagerCore& c, TPvLkMBTaskDeleteStatusCompleteRec& t, TPvLkMicroBlogDeleteStatusCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Status = c.Convert().status(t.Status);
                    d.User = managerUser(t.User);
                    d.Deleted = t.Deleted;
                    d.Comment = c.Convert().comment(t.Comment);
                    c.RaiseCopy(&Handlers::OnDeleteStatusComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t FriendShipMaintainance(const TPvLkMicroBlogFriendShipMaintainanceRec& request) override
    {
        auto r = request;
        stamp(r, kActFriendShip, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 6, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogFriendShipMaintainanceCompleteRec, TPvLkMBTaskFriendShipMaintainanceRec,
                       TPvLkMBTaskFriendShipMaintainanceCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnFriendShipMaintainanceComplete,
                [mode = r.Mode](TPvLkMicroBlogFriendShipMaintainanceCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskFriendShipMaintainanceRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                                taskNames(r.Target), r.Option};
                },
                &IPvLkMicroBlogTask::FriendShipMaintainance, &TPvLkMBTaskEventRec::OnFriendShipMaintainanceComplete,
                [](ManagerCore& c, TPvLkMBTaskFriendShipMaintainanceCompleteRec& t,
                   TPvLkMicroBlogFriendShipMaintainanceCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.Result = t.Result;
                    d.ServiceCode = t.ServiceCode;
                    d.User = managerUser(t.User);
                    d.Exists = t.Exists;
                    // A user now followed comes with the picture.
                    if (d.TaskAction.ExecutionStatus.Success && d.Mode == 1 && (d.Result == 4 || d.Result == 5)) {
                        d.Exists = 1;
                        c.RaiseWithPicture(&Handlers::OnFriendShipMaintainanceComplete, d);
                    } else {
                        c.RaiseCopy(&Handlers::OnFriendShipMaintainanceComplete, d);
                    }
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t OrganizeFavourite(const TPvLkMicroBlogOrganizeFavouriteRec& request) override
    {
        auto r = request;
        stamp(r, kActFavourite, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 9, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogOrganizeFavouriteCompleteRec, TPvLkMBTaskOrganizeFavouriteRec,
                       TPvLkMBTaskOrganizeFavouriteCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnOrganizeFavouriteComplete,
                [mode = r.Mode](TPvLkMicroBlogOrganizeFavouriteCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskOrganizeFavouriteRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                           r.StatusId};
                },
                &IPvLkMicroBlogTask::OrganizeFavourite, &TPvLkMBTaskEventRec::OnOrganizeFavouriteComplete,
                [](ManagerCore& c, TPvLkMBTaskOrganizeFavouriteCompleteRec& t, TPvLkMicroBlogOrganizeFavouriteCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.Favorited = t.Status.Favorited;
                    c.RaiseCopy(&Handlers::OnOrganizeFavouriteComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t BlocksMaintainance(const TPvLkMicroBlogBlocksMaintainanceRec& request) override
    {
        auto r = request;
        stamp(r, kActBlocks, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 10, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogBlocksMaintainanceCompleteRec, TPvLkMBTaskBlocksMaintainanceRec,
                       TPvLkMBTaskBlocksMaintainanceCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBlocksMaintainanceComplete,
                [mode = r.Mode](TPvLkMicroBlogBlocksMaintainanceCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskBlocksMaintainanceRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                            r.UserId};
                },
                &IPvLkMicroBlogTask::BlocksMaintainance, &TPvLkMBTaskEventRec::OnBlocksMaintainanceComplete,
                [](ManagerCore& c, TPvLkMBTaskBlocksMaintainanceCompleteRec& t,
                   TPvLkMicroBlogBlocksMaintainanceCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.User = managerUser(t.User);
                    d.Result = t.Result;
                    c.RaiseCopy(&Handlers::OnBlocksMaintainanceComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t GetUserDetail(const TPvLkMicroBlogGetUserDetailRec& request) override
    {
        auto r = request;
        stamp(r, kActUserDetail, true, *m_core);
        const auto& u = r.User;
        if ((!u.UserId.isEmpty() && !u.UserName.isEmpty() && !u.NickName.isEmpty()) || !u.PictureUrl.isEmpty()) {
            // The user is known already: only the picture is added.
            TPvLkMicroBlogGetUserDetailCompleteRec done;
            done.Flag = r.Flag;
            done.RequestKind = r.RequestKind;
            done.TaskAction = r.TaskAction;
            done.AccountID = r.Account.AccountID;
            TPvLkMicroBlogInfoRec service;
            try {
                if (m_core->Resolve(r.HostID, service))
                    done.ServiceCode = service.ServiceCode;
            } catch (...) {
                // Without the blog rules the service code stays unknown.
            }
            done.User = u;
            done.User.Picture = nullptr;
            m_core->RaiseWithPicture(&Handlers::OnGetUserDetailComplete, done);
            return r.TaskAction.TaskID;
        }
        m_core->Enqueue(r.TaskAction.TaskID, 7, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            StartUserDetail(core, r, slot);
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t GetStatusGroupLatestID(const TPvLkMicroBlogGetStatusGroupLatestIDRec& request) override
    {
        auto r = request;
        stamp(r, kActLatestId, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 8, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec, TPvLkMBTaskGetStatusGroupLatestIDRec,
                       TPvLkMBTaskGetStatusGroupLatestIDCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnGetStatusGroupLatestIDComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskGetStatusGroupLatestIDRec{r.TaskAction, taskAccount(r.Account), service, r.Groups};
                },
                &IPvLkMicroBlogTask::GetStatusGroupLatestID, &TPvLkMBTaskEventRec::OnGetStatusGroupLatestIDComplete,
                [](ManagerCore& c, TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& t,
                   TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    for (const auto& e : t.Entries)
                        d.Entries.append({e.Group, c.Convert().status(e.Status)});
                    c.RaiseCopy(&Handlers::OnGetStatusGroupLatestIDComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    QString GetUserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec) override
    {
        return PvMicroBlogManagerAnswers::UserHomepage(rec);
    }
    QString GetStatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec) override
    {
        return PvMicroBlogManagerAnswers::StatusPermalink(rec);
    }
    void GetServerAdditionalInfo(std::int32_t serviceCode, TPvLkMicroBlogServerAdditionalInfoRec& info) override
    {
        PvMicroBlogManagerAnswers::ServerAdditionalInfo(serviceCode, info);
    }
    void GetMentionedUsers(std::int32_t serviceCode, const QString& text, QStringList& names) override
    {
        names = PvMicroBlogManagerAnswers::MentionedUsers(serviceCode, text);
    }

    TPvJMicroblogUserNameInfoRec GetOfficialAccount(std::int32_t serviceCode) override
    {
        TPvJMicroblogUserNameInfoRec account;
        if (serviceCode < 1 || serviceCode > 12)
            return account;
        try {
            // Settings of our own; empty unless the program's maker set them up.
            const TPvMicroBlogApiSettings settings;
            account.UserId = settings.Value(QStringLiteral("OfficialAccountId%1").arg(serviceCode));
            account.UserName = settings.Value(QStringLiteral("OfficialAccountName%1").arg(serviceCode));
            account.NickName = settings.Value(QStringLiteral("OfficialAccountNick%1").arg(serviceCode));
        } catch (...) {
            account = {};
        }
        return account;
    }
    void GetSupportedMicroBlogs(std::int32_t, TPvLkMicroBlogServerInfoArray& services) override
    {
        services.clear();
        try {
            TPvLkSupportedMicroBlogInfoArray descriptions;
            QString message;
            bool described = false;
            if (m_core->Options().SupportedServices) {
                described = m_core->Options().SupportedServices(descriptions, message);
            } else {
                const auto resources =
                    pv::bindExport<IPvLkSystemRes>(QStringLiteral("PvLkSystemRes"), QStringLiteral("GetSystemRes"));
                described = resources && resources->GetSupportedMicroBlogs(descriptions, message);
            }
            if (described)
                services = PvMicroBlogManagerAnswers::SupportedMicroBlogs(m_core->Options().HostKind, descriptions);
        } catch (...) {
            // Without the resource library no service is described.
            services.clear();
        }
    }

    bool SetAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) override { return m_core->SetAutoUpdate(info); }
    void RemoveAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) override { m_core->RemoveAutoUpdate(info); }
    bool SetScheduleEnabled(bool enabled, std::int32_t seconds) override
    {
        return m_core->SetScheduleEnabled(enabled, seconds);
    }

    bool CancelTask(std::int32_t jobId) override
    {
        try {
            return m_core->CancelTask(jobId);
        } catch (...) {
            return false;
        }
    }
    void SetLinkOpener(const std::function<bool(const QString& address)>& opener) override
    {
        pv::setLinkOpener(opener);
    }
    bool CancelTasks(std::int32_t taskId, bool all) override
    {
        try {
            return m_core->CancelTasks(taskId, all);
        } catch (...) {
            return false;
        }
    }
    void BeforeDestroy() override {}

private:
    // A due schedule entry becomes a backup in the auto-backup queue; a status group first asks
    // the program for the newest status it holds.
    static void RunScheduled(ManagerCore& core, const ScheduleEntry& e)
    {
        if (e.StatusGroup == 0) {
            TPvLkMicroBlogBackupUserGroupRec r;
            stamp(r, kActAutoUserBackup, false, core);
            r.Groups = std::uint8_t(1u << e.UserMode);
            r.HostID = e.HostID;
            r.Account = e.Account;
            core.Enqueue(r.TaskAction.TaskID, 2,
                         [r](ManagerCore& c, const TPvLkMicroBlogJobSlotPtr& slot) { StartUserBackup(c, r, slot); }, true);
            return;
        }
        TPvLkMicroBlogAutoUpdateNeedInfoRec need;
        need.HostID = e.HostID;
        need.Account = e.Account;
        need.Group = e.StatusGroup;
        core.Raise(&Handlers::OnAutoUpdateNeed, need);
        TPvLkMicroBlogBackuStatusGroupRec r;
        stamp(r, kActAutoStatusBackup, false, core);
        r.Groups = std::uint8_t(1u << e.StatusGroup);
        r.HostID = e.HostID;
        r.Account = e.Account;
        r.SinceId = need.NewestId;
        r.SinceIdValue = need.NewestIdValue;
        r.Count = 0;
        core.Enqueue(r.TaskAction.TaskID, 3,
                     [r](ManagerCore& c, const TPvLkMicroBlogJobSlotPtr& slot) { StartStatusBackup(c, r, slot); }, true);
    }

    static void StartUserDetail(ManagerCore& core, const TPvLkMicroBlogGetUserDetailRec& r,
                                const TPvLkMicroBlogJobSlotPtr& slot)
    {
        core.Start<TPvLkMicroBlogGetUserDetailCompleteRec, TPvLkMBTaskShowUserRec, TPvLkMBTaskShowUserCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnGetUserDetailComplete,
            [flag = r.Flag, kind = r.RequestKind](TPvLkMicroBlogGetUserDetailCompleteRec& d) {
                d.Flag = flag;
                d.RequestKind = kind;
            },
            [&r](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskShowUserRec{r.TaskAction, taskAccount(r.Account), service, r.Flag,
                                              {r.User.UserId, r.User.UserName, r.User.NickName}, r.RequestKind};
            },
            &IPvLkMicroBlogTask::ShowUser, &TPvLkMBTaskEventRec::OnShowUserComplete,
            [](ManagerCore& c, TPvLkMBTaskShowUserCompleteRec& t, TPvLkMicroBlogGetUserDetailCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.ServiceCode = t.ServiceCode;
                d.User = managerUser(t.User);
                if (isFollowUpAction(d.TaskAction.ActionCode))
                    c.Deliver(&Handlers::OnGetUserDetailComplete, d);
                else if (d.TaskAction.ExecutionStatus.Success)
                    c.RaiseWithPicture(&Handlers::OnGetUserDetailComplete, d);
                else
                    c.RaiseCopy(&Handlers::OnGetUserDetailComplete, d);
            });
    }

    // The users of a backup's statuses that lack details, not completed by the program from its
    // stored friends: kind 2 a second user without id, kind 1 a retweeted status's user without
    // picture. Each nick name once; what the program fills in goes into the entries.
    static QList<TPvLkMicroBlogGetUserDetailRec> FollowUpRequests(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                                                  std::int32_t serviceCode,
                                                                  TPvLkMicroBlogBackupStatusGroupCompleteRec& d)
    {
        QList<TPvLkMicroBlogGetUserDetailRec> requests;
        if (serviceCode != kSohuService || !QList<std::uint8_t>{1, 2, 3, 5, 6}.contains(d.Group))
            return requests;
        QSet<QString> met;
        for (const auto& entry : d.Statuses) {
            std::uint8_t kind = 0;
            TPvLkMicroBlogUserRec user;
            const auto& retweeted = entry.Status.RetweetedStatus.User;
            if (entry.SecondUser.UserId.isEmpty() && !entry.SecondUser.NickName.isEmpty()) {
                kind = 2;
                user = entry.SecondUser;
            } else if (!retweeted.UserId.isEmpty() && !retweeted.NickName.isEmpty() && retweeted.PictureUrl.isEmpty()) {
                kind = 1;
                user = retweeted;
            }
            if (kind == 0 || met.contains(user.NickName))
                continue;
            met.insert(user.NickName);
            std::int32_t code = serviceCode;
            const QString nick = user.NickName;
            core.Raise(&Handlers::OnQueryFriend, code, user);
            ManagerCore::FillStatusUsers(d, kind, nick, user);
            if (kind == 2 ? !user.UserId.isEmpty() : !user.PictureUrl.isEmpty())
                continue;
            TPvLkMicroBlogGetUserDetailRec request;
            request.TaskAction = r.TaskAction;
            request.HostID = r.HostID;
            request.Account = r.Account;
            request.User = user;
            request.User.Picture = nullptr;
            request.RequestKind = kind;
            requests.append(request);
        }
        return requests;
    }

    // Raises the backup, or holds it while its user-detail jobs run; they start one second apart
    // on this thread, outside the bound of five, and each answers the backup once.
    static void CompleteStatusBackup(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                     std::int32_t serviceCode, TPvLkMicroBlogBackupStatusGroupCompleteRec& d)
    {
        auto requests = FollowUpRequests(core, r, serviceCode, d);
        if (requests.isEmpty()) {
            core.RaiseCopy(&Handlers::OnBackupStatusGroupComplete, d);
            return;
        }
        const std::int32_t key = core.NewId();
        if (!core.HoldBackup(key, serviceCode, d, int(requests.size()))) {
            core.RaiseCopy(&Handlers::OnBackupStatusGroupComplete, d);
            return;
        }
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (i > 0 && !core.PauseUnlessStopping(kFollowUpPauseMs)) {
                for (; i < requests.size(); ++i)
                    core.FollowUpAnswered(key, nullptr);
                return;
            }
            requests[i].TaskAction.JobID = key;
            try {
                StartUserDetail(core, requests[i], std::make_shared<TPvLkMicroBlogJobSlot>(nullptr));
            } catch (...) {
                core.RaiseCurrentError();
                core.FollowUpAnswered(key, nullptr);
            }
        }
    }

    static void StartUserBackup(ManagerCore& core, const TPvLkMicroBlogBackupUserGroupRec& r,
                                const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const std::uint8_t mode = userGroupKind(r.Groups);
        core.Start<TPvLkMicroBlogBackupUserGroupCompleteRec, TPvLkMBTaskBackupUserGroupRec,
                   TPvLkMBTaskBackupUserGroupCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBackupUserGroupComplete,
            [mode](TPvLkMicroBlogBackupUserGroupCompleteRec& d) { d.Users.Mode = mode; },
            [&r, mode](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskBackupUserGroupRec{r.TaskAction,
                                                     mode,
                                                     taskAccount(r.Account),
                                                     service,
                                                     taskNames(r.Target),
                                                     mode == 2 ? r.FriendsValue : mode == 3 ? r.FollowersValue : 0};
            },
            &IPvLkMicroBlogTask::BackupUserGroup, &TPvLkMBTaskEventRec::OnBackupUserGroupComplete,
            [](ManagerCore& c, TPvLkMBTaskBackupUserGroupCompleteRec& t, TPvLkMicroBlogBackupUserGroupCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.Users.Mode = t.Users.Mode;
                for (const auto& u : t.Users.Users)
                    d.Users.Users.append(managerUser(u));
                c.RaiseCopy(&Handlers::OnBackupUserGroupComplete, d);
            },
            [](TPvLkMBTaskEventRec& events, const std::weak_ptr<ManagerCore>& weak) {
                events.OnBackupUserGroupProgress =
                    backupProgress<TPvLkMBTaskBackupUserGroupProgressRec>(weak, &Handlers::OnBackupUserGroupProgress);
            });
    }

    static void StartStatusBackup(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                  const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const std::uint8_t group = statusGroupKind(r.Groups);
        using BuildFn = std::function<TPvLkMBTaskBackupStatusGroupRec(const TPvLkMicroBlogInfoRec&)>;
        // Group 6 alone names no group the task knows: it completes with an empty success.
        const BuildFn build = group == 0 ? BuildFn() : BuildFn([&r, group](const TPvLkMicroBlogInfoRec& service) {
            TPvLkMBTaskBackupStatusGroupRec t;
            t.TaskAction = r.TaskAction;
            t.Group = group;
            t.Account = taskAccount(r.Account);
            t.Service = service;
            t.Target = taskNames(r.Target);
            t.SinceId = r.SinceId;
            t.Count = r.Count;
            return t;
        });
        core.Start<TPvLkMicroBlogBackupStatusGroupCompleteRec, TPvLkMBTaskBackupStatusGroupRec,
                   TPvLkMBTaskBackupStatusGroupCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBackupStatusGroupComplete,
            [group](TPvLkMicroBlogBackupStatusGroupCompleteRec& d) { d.Group = group; }, build,
            &IPvLkMicroBlogTask::BackupStatusGroup, &TPvLkMBTaskEventRec::OnBackupStatusGroupComplete,
            [r](ManagerCore& c, TPvLkMBTaskBackupStatusGroupCompleteRec& t, TPvLkMicroBlogBackupStatusGroupCompleteRec& d,
                const TPvLkMicroBlogJobSlotPtr&) {
                d.Group = t.Group;
                for (qsizetype i = 0; i < t.Statuses.size(); ++i) {
                    TPvLkMicroBlogStatusInfoRec e;
                    e.Status = c.Convert().status(t.Statuses[i]);
                    if (i < t.Posters.size())
                        e.User = managerUser(t.Posters[i]);
                    e.SecondUser = i < t.Recipients.size() ? managerUser(t.Recipients[i])
                                                           : Converter::inReplyUser(t.Statuses[i]);
                    d.Statuses.append(e);
                }
                d.NewestId = t.NewestId;
                d.NewestCreatedAt = t.NewestCreatedAt;
                for (const auto& comment : t.Comments)
                    d.Comments.append(c.Convert().comment(comment));
                CompleteStatusBackup(c, r, t.ServiceCode, d);
            },
            [](TPvLkMBTaskEventRec& events, const std::weak_ptr<ManagerCore>& weak) {
                events.OnBackupStatusGroupProgress =
                    backupProgress<TPvLkMBTaskBackupStatusGroupProgressRec>(weak, &Handlers::OnBackupStatusGroupProgress);
            });
    }

    static void StartPublish(ManagerCore& core, TPvLkMicroBlogPublishStatusRec r, const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const auto init = [mode = r.Mode](TPvLkMicroBlogPublishStatusCompleteRec& d) { d.Mode = mode; };
        if (slot && !core.IsCancelled(r.TaskAction.TaskID) && r.PictureFile.isEmpty() && r.ArticleRef != 0 &&
            core.HasSaveArticleHandler()) {
            // The article goes out as a picture the program renders.
            TPvLkSaveArticleToImageInfoRec info;
            info.ExecutionStatus = failedStatus(QStringLiteral("The article could not be saved as a picture."));
            info.ArticleRef = r.ArticleRef;
            info.ArticleText = r.ArticleText;
            info.ArticleValue1 = r.ArticleValue1;
            info.ArticleValue2 = r.ArticleValue2;
            info.ArticleFlag = r.ArticleFlag;
            core.Raise(&Handlers::OnSaveArticleToImage, info);
            if (!info.ExecutionStatus.Success) {
                TPvLkMicroBlogPublishStatusCompleteRec done;
                init(done);
                done.TaskAction = r.TaskAction;
                done.TaskAction.ExecutionStatus = info.ExecutionStatus;
                done.TaskAction.TaskState = 12;
                done.AccountID = r.Account.AccountID;
                core.RaiseCopy(&Handlers::OnPublishStatusComplete, done);
                slot->Release();
                return;
            }
            r.PictureFile = info.PictureFile;
        }
        core.Start<TPvLkMicroBlogPublishStatusCompleteRec, TPvLkMBTaskPublishStatusRec, TPvLkMBTaskPublishStatusCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnPublishStatusComplete, init,
            [&r](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskPublishStatusRec{r.TaskAction,       r.Mode, taskAccount(r.Account),
                                                   service,            taskNames(r.OtherUser),
                                                   r.ReplyToStatusId,  r.Text, r.CommentedStatusId,
                                                   r.SecondId,         r.PictureFile};
            },
            &IPvLkMicroBlogTask::PublishStatus, &TPvLkMBTaskEventRec::OnPublishStatusComplete,
            [](ManagerCore& c, TPvLkMBTaskPublishStatusCompleteRec& t, TPvLkMicroBlogPublishStatusCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.Mode = t.Mode;
                d.Status = c.Convert().status(t.Status);
                if (d.Status.SourceName.isEmpty())
                    d.Status.SourceName = kDefaultSourceName;
                d.User = managerUser(t.Poster);
                d.OtherUser = t.OtherUser.Id.isEmpty() ? Converter::inReplyUser(t.Status) : managerUser(t.OtherUser);
                d.Comment = c.Convert().comment(t.Comment);
                d.Result = t.Result;
                c.RaiseCopy(&Handlers::OnPublishStatusComplete, d);
            });
    }

    std::shared_ptr<ManagerCore> m_core;
};

} // namespace
} // namespace PvMicroBlogManager

pv::IntfPtr<IPvLkMicroBlogManager> NewMicroBlogManager(const TPvLkMicroBlogManagerOptions& options)
{
    return pv::IntfPtr<IPvLkMicroBlogManager>(new PvMicroBlogManager::TPvLkMicroBlogManagerClass(options));
}
