#pragma once
// A client on the common base, as the service clients derive theirs, with its settings kept in a
// temporary registry store.
#include "common/TestSupport.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <gtest/gtest.h>

namespace pvtest {

class TCommonApiClient : public TPvJMicroBlogCommonApi {
public:
    explicit TCommonApiClient(int code)
    {
        SetMicroBlogType(code);
        ResetExecutionStatus();
    }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec s;
        GetExecutionStatus(s);
        return s;
    }
    void setOwnName(const QString& name) { OwnName = name; }
    void setOperation(std::uint8_t op) { Operation = op; }
};

class ApiStoreFixture : public ::testing::Test {
protected:
    void SetUp() override { TPvMicroBlogApiSettings::SetStoreFile(m_folder.file(QStringLiteral("Registry.ini"))); }
    void TearDown() override { TPvMicroBlogApiSettings::SetStoreFile(QString()); }
    TempFolder m_folder;
};

} // namespace pvtest
