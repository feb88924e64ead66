/*
 * Wraps a file-backed store of registry-style values, addressed by root, key path and value name.
 * Each read, write or delete goes straight to the store and hands back its result unchanged, with
 * an hourglass object alive during the call.
 */
#include "core/PvRegEdit.h"
#include "core/ui/HourglassCursor.h"

#include "system_service/PvLibRegEdit.h"

#include <QCursor>
#include <QGuiApplication>

struct TPvRegEdit::Impl {
    pv::IntfPtr<TPvLibRegEdit> store;
};

TPvRegEdit::TPvRegEdit(const QString& storeFile) : m_impl(new Impl)
{
    m_impl->store = pv::makeIntf<TPvLibRegEdit>(storeFile);
}

TPvRegEdit::~TPvRegEdit()
{
    delete m_impl;
}

QString TPvRegEdit::StoreFile() const
{
    return m_impl->store->fileName();
}

bool TPvRegEdit::ReadInteger(TPvRegRoot root, const QString& keyPath, std::int32_t& value, const QString& valueName)
{
    // It must be a named local: it then lives until the store call has returned, whereas an
    // unnamed temporary would be gone before that call began.
    pv::HourglassCursor busy;
    return m_impl->store->ReadInteger(root, keyPath, value, valueName);
}

bool TPvRegEdit::ReadString(TPvRegRoot root, const QString& keyPath, QString& value, const QString& valueName)
{
    pv::HourglassCursor busy;
    return m_impl->store->ReadString(root, keyPath, value, valueName);
}

bool TPvRegEdit::WriteInteger(TPvRegRoot root, const QString& keyPath, std::int32_t value, const QString& valueName)
{
    pv::HourglassCursor busy;
    return m_impl->store->WriteInteger(root, keyPath, value, valueName);
}

bool TPvRegEdit::DeleteValue(TPvRegRoot root, const QString& keyPath, const QString& valueName)
{
    pv::HourglassCursor busy;
    return m_impl->store->DeleteValue(root, keyPath, valueName);
}
