#pragma once
// One view's upload targets: a data controller of the complete target tree with the view's
// filters, focus, ticks (Selection) and web album marks (ConfigAsWebAlbum). Created by each view
// that shows targets; needs dmImageUploadMethod. Main thread only.
#include "core/db/PvQjDataClasses.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>

class TPvLkOnlineAlbumDataController;
namespace pv {
class DataCursor;
}

// The ticked albums of one account.
struct TPvLkPhotoAccountAlbumRec {
    std::int32_t AccountId = 0;
    TPvLkSelectedAlbumArray Albums;
};
using TPvLkPhotoAccountAlbumArray = QList<TPvLkPhotoAccountAlbumRec>;

class TdmOnlineAlbum {
public:
    TdmOnlineAlbum();
    // Clears every tick and gives the controller back.
    ~TdmOnlineAlbum();
    TdmOnlineAlbum(const TdmOnlineAlbum&) = delete;
    TdmOnlineAlbum& operator=(const TdmOnlineAlbum&) = delete;

    pv::DataCursor& GetDataSource() const;
    void GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const;
    int GetFocusedId() const;
    int GetFocusedAlbumType() const;
    void FocusAlbum(const TPvLkSelectedAlbumRec& album);
    bool Locate(int id);
    void FocusFirstChild();
    void First();
    void SelectDefaultAccount();
    void GetNodeName(int id, QString& name);
    bool HasSelection() const;
    bool HasWebAlbum() const;
    bool HasAccount() const;

    void ToggleSelection();
    void SetAllSelection(bool flag);
    void SelectAllIfTwoRows();
    void SelectLastIfTwoRows();
    void GetSelectedAlbums(TPvLkSelectedAlbumArray& albums) const;
    void GetSelectedAccountAlbums(TPvLkPhotoAccountAlbumArray& accounts) const;

    void ToggleConfigAsWebAlbum();
    void RememberWebAlbumChoice();
    void RestoreWebAlbumChoice();
    void SaveWebAlbumChoice();

    void ClearFilter();
    void FilterConfigured();
    void FilterConfiguredWithRoots();
    void FilterRealNodes(bool all);
    void FilterPhotoServiceNodes();
    void FilterNonPhotoServiceNodes();
    void FilterChildren(int parentId, bool configuredOnly);
    // Hides exactly the rows of those (Id, AlbumType) pairs.
    void ExcludeAlbums(const TPvLkSelectedAlbumArray& albums);

    bool IncludeTaskList = false;
    std::function<void()> OnChanged;

    TPvLkOnlineAlbumDataController* Controller() const { return m_controller; }

private:
    // Sets the rows' filter text with an optional extra record test; filtering on.
    void applyFilter(const QString& text, std::function<bool(int id, int pid, int type)> test = {});
    void applyCallback();
    // Sets a boolean field on rows of the view that carry the marks.
    void setMarks(const QString& field, bool flag, bool lastOnly);

    TPvLkOnlineAlbumDataController* m_controller = nullptr;
    std::function<bool(int id, int pid, int type)> m_test;
    // (Id, AlbumType) pairs ExcludeAlbums hides on top of the filter.
    QList<QPair<int, int>> m_excluded;
};
