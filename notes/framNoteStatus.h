#pragma once
// The note status tree of the notes module (all notes, important, not yet published, published).
#include "core/ui/PvWidgets.h"

#include <functional>

class QTreeView;
class TPvQjNoteStatusDataController;
namespace pv {
class DataTreeModel;
}

class TframNoteStatus : public pv::Frame {
    Q_OBJECT
public:
    // Needs the status module (dmNoteStatus).
    explicit TframNoteStatus(QWidget* owner = nullptr);
    ~TframNoteStatus() override;

    bool LocateStatusType(int statusType);
    int GetStatusType() const;
    void ExpandAll();
    void CollapseAll();

    QTreeView* Tree() const { return m_tree; }
    TPvQjNoteStatusDataController* Controller() const { return m_controller; }
    // The image index of a status type in the shared 16x16 list; -1 none.
    static int ImageIndexOf(int statusType);

    std::function<void(int statusType)> OnStatusChanged;

private:
    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
    TPvQjNoteStatusDataController* m_controller = nullptr;
};
