#pragma once
// A list over a cursor with captions of its own (the root lists of tags and web albums); a blank
// first caption shows no text in that column.
#include "platform/data/DataTableModel.h"

#include <QStringList>

class TPvJCaptionedTableModel : public pv::DataTableModel {
public:
    TPvJCaptionedTableModel(pv::DataCursor& cursor, const QStringList& fields, const QStringList& captions, QObject* parent)
        : pv::DataTableModel(cursor, fields, parent), m_captions(captions)
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_captions.size())
            return m_captions.at(section);
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == 0 && role == Qt::DisplayRole && m_captions.value(0).isEmpty())
            return {};
        return pv::DataTableModel::data(index, role);
    }

private:
    QStringList m_captions;
};
