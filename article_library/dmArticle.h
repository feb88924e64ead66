#pragma once
// The article data: collections, the article list of the focused view, the date index, the
// recent articles and the unsaved-article set. Created by the start-up sequence without owner,
// loaded after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJSubject.h"
#include "core/ui/PvJArticleTitleInfo.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>

class TdmQessikDB;
namespace pv {
class DataTable;
class DataCursor;
class SqlQuery;
} // namespace pv

struct TPvQjLastModifiedArticleRec {
    std::int64_t ArticleId = 0;
    QString Title;
};
using TPvQjLastModifiedArticleArray = QList<TPvQjLastModifiedArticleRec>;

// Told of every entry the lists learn was saved, by whatever saved it (an editor window, an import).
class TPvJArticleSavedObserver : public TPvJObserver {
public:
    std::function<void(const TPvQjDBArticleRowRec& Info)> OnSaved;
};

class TPvJArticleSavedSubject : public TPvJSubject {
public:
    void Saved(const TPvQjDBArticleRowRec& Info);

protected:
    void UpdateObserver(TPvJObserver* observer) override;

private:
    const TPvQjDBArticleRowRec* m_saved = nullptr;
};

class TdmArticle {
public:
    TdmArticle();
    ~TdmArticle();
    TdmArticle(const TdmArticle&) = delete;
    TdmArticle& operator=(const TdmArticle&) = delete;

    // Reads the date index, the collections and the recent lists (once the database is open).
    void LoadData();
    // How often the data was loaded.
    int LoadCount = 0;

    // Service operations of other subsystems.
    // After a save: the lists, the main window's view, then every saved-entry observer.
    void ArticleSaved(TPvQjDBArticleRowRec Info);
    // The saved-entry observers; one for the whole program, as windows may outlive the module.
    static TPvJArticleSavedSubject& SavedEntries();
    void SetPublishStatus(std::int64_t ArticleId, std::uint8_t Status);
    static int GetDefaultCollectionId() { return kUnclassifiedId; }
    std::int64_t FindCollectionId(std::int64_t ParentId, const QString& Name);
    void SetArticleLock(std::int64_t ArticleId, bool Locked);
    void DeleteArticles(const TPvJArticleTitleInfoArray& Articles);
    void DeleteArticle(std::int64_t ArticleId);

    // Operations of the article views. Date is a date-time double.
    void LoadArticles(std::uint8_t ViewKind, std::int64_t Value, int DateFilter, const QString& Name, double Date);
    void LoadArticlesOfMonth(int Month, int Year);
    int CountArticlesByStatus(int StatusType);
    int CountArticlesByTag(const QString& TagName);
    int CountCategoryArticles(std::int64_t CategoryId, const QString& CategoryName);
    int GetCollectionType(std::int64_t CollectionId);
    void FocusCollection(std::int64_t CollectionId);
    void MoveArticleToCollection(std::int64_t CollectionId, std::int64_t ArticleId);
    bool UpdateArticleRow(const TPvQjDBArticleRowRec& Info);
    bool RemoveArticleRow(std::int64_t ArticleId);
    void LockArticle(pv::DataCursor& DataSet, std::int64_t ArticleId);
    void UnlockArticle(pv::DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRow);
    void MarkDraft(pv::DataCursor& DataSet, std::int64_t ArticleId);
    void UnmarkDraft(pv::DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRow);
    bool ToggleLock(pv::DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRowWhenCleared);
    bool ToggleDraft(pv::DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRowWhenCleared);
    void ClearArticlesToPublish();
    void AssignArticleTag(std::int64_t ArticleId, const QString& TagName, TPvQjDBArticleRowRec& Info, std::uint8_t Flag);
    void UpdateDateIndex(std::int64_t ArticleId, double ArticleDate);
    void RemoveFromDateIndex(std::int64_t ArticleId);
    std::int64_t GetRecentArticleId(int Index) const;

    // The date-filter condition of a list statement (empty for 7 and unknown values).
    static QString GetDateFilterClause(int DateFilter, bool FirstCondition);
    // The columns of every article list.
    static const QString& ArticleStatement();
    // What the entry lists read: ArticleStatement without the columns no list shows or reads
    // (schedule, mood, weather, temperature, read-only flag, optional data).
    static const QString& ListStatement();

    // Collections (written on the module's transaction; a failure is rolled back and raised).
    void LoadCollections();
    std::int64_t SaveCollectionRow(bool InMemoryOnly, std::int64_t Id, int Type, std::int64_t ParentId, const QString& Name);
    void LoadDateIndex();
    void LoadRecentArticles();
    void LoadRecentList();
    void GetLastModifiedArticles(int Count, TPvQjLastModifiedArticleArray& Articles);

    // Schema version steps, on the session transaction of db (the engine commits them with the
    // stored version). The collection seeds add only the built-in collections that are missing.
    static void SeedBuiltInGroups(TdmQessikDB& db);   // 1: collections -1 to -8
    static void AddVersion9Groups(TdmQessikDB& db);   // 9: "Unclassified Entries", "My Notes"
    static void AddDraftsGroup(TdmQessikDB& db);      // 14: "My Drafts"
    static void UpgradeVersion17(TdmQessikDB& db);    // a new GUID for every article
    static void UpgradeVersion18(TdmQessikDB& db);    // keywords into tags, draft folders moved
    static void RegisterVersionSteps();

    static constexpr int kUnclassifiedId = -2;
    static constexpr int kDraftsId = -10;

    // The data sets (open after LoadData; cursors stay valid for the module's life).
    std::shared_ptr<pv::DataTable> cdsArticleCategoryFullData;
    std::unique_ptr<pv::DataCursor> cdsArticleCategory;
    std::unique_ptr<pv::DataCursor> cdsArticleCategoryChoose;
    std::unique_ptr<pv::DataCursor> cdsArticleCategoryClone;
    std::shared_ptr<pv::DataTable> cdsArticleTable;
    std::unique_ptr<pv::DataCursor> cdsArticle;
    std::unique_ptr<pv::DataCursor> cdsArticleClone;
    std::shared_ptr<pv::DataTable> cdsAllArticleByDateTable;
    std::unique_ptr<pv::DataCursor> cdsAllArticleByDate;
    std::shared_ptr<pv::DataTable> cdsArticleUnsaveTable;
    std::unique_ptr<pv::DataCursor> cdsArticleUnsave;
    std::unique_ptr<pv::DataCursor> cdsArticleUnsaveClone;
    std::unique_ptr<pv::DataCursor> cdsArticleToPublish;
    std::unique_ptr<pv::DataCursor> cdsMostRecentArticleUI;
    TPvQjLastModifiedArticleArray RecentArticles;

    // Neighbours filled by the start-up code (each skipped when unset): whether a publishing job
    // of the article is running, closing its editor without saving, removing its jobs, and the
    // main window's refresh of the current view (message 2247).
    std::function<bool(std::int64_t)> OnHasRunningPostJob;
    std::function<void(std::int64_t)> OnCloseArticleTask;
    std::function<void(std::int64_t)> OnRemoveArticleJobs;
    std::function<void(const TPvQjDBArticleRowRec&)> OnRefreshView;

private:
    TdmQessikDB& db() const;
    IPvQjDBTaskArticle* GetArticleStore();
    void fillArticles(pv::SqlQuery& query);
    void openArticles(const QString& sql, const QVariantMap& params, const QString& indexName, const QString& cloneFilter);
    int count(const QString& sql, const QVariantMap& params = {});
    void execute(const QString& sql, const QVariantList& params);
    void writeFlag(const QString& column, std::int64_t ArticleId, bool on);
    void setFlag(pv::DataCursor& DataSet, const QString& column, std::int64_t ArticleId, bool on, bool removeWhenCleared);
    bool toggleFlag(pv::DataCursor& DataSet, const QString& column, std::int64_t ArticleId, bool removeWhenCleared);

    pv::IntfPtr<IPvQjDBTaskArticle> m_store;
    bool m_recentLoaded = false;
};

// Set while the object exists.
extern TdmArticle* dmArticle;
