#pragma once
// Shared utility routines of the data modules and trees.
// Created by the start-up sequence without owner.
class QString;
class QTreeView;

namespace pv {
class DataCursor;
}

class TdmCommon {
public:
    TdmCommon() = default;
    TdmCommon(const TdmCommon&) = delete;
    TdmCommon& operator=(const TdmCommon&) = delete;

    // BaseName + " " + n for the smallest n >= 1 that no row of DataSet, nor of SecondDataSet when
    // it is given and not empty, holds in FieldName. The cursors end after their last row.
    static void MakeUniqueName(pv::DataCursor& DataSet, pv::DataCursor* SecondDataSet, QString& Name,
                               const QString& FieldName, const QString& BaseName);
    // Whether the point (client coordinates of the tree's viewport) is on a node of the tree.
    static bool TreeListHitFlagAt(const QTreeView* TreeList, int X, int Y);
};

// Set while the object exists.
extern TdmCommon* dmCommon;
