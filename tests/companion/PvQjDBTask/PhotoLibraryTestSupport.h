/*
 * Gives each test a task signed in to its own temporary database, with album rows -1 and 77 in
 * place, and helpers to fill and read it. A test usually takes a record from newPhoto, changes
 * what matters to it and passes it to add, which returns the stored id. The SQL helpers go to the
 * same file by its path rather than through the task, so they can set up or check rows that the
 * task works on.
 */
#pragma once
// A signed-in store on a template database, with the built-in albums the photo library needs.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace pvtest {

class PhotoLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // Matching on the id lets this run whether or not the template already holds the row.
        exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE) "
                            "values (-1, null, 'Unclassified', 2) matching (PQZJPG_ID)"));
        exec(QStringLiteral("update or insert into PV_QZJ_PHOTO_GROUP (PQZJPG_ID, PQZJPG_PID, PQZJPG_NAME, PQZJPG_TYPE) "
                            "values (77, null, 'Holidays', 1) matching (PQZJPG_ID)"));
    }

    void exec(const QString& sql, const QVariantList& params = {}) { execOn(file.path(), sql, params); }
    QStringList rows(const QString& sql) { return queryRowsOfFile(file.path(), sql); }
    QString one(const QString& sql)
    {
        const QStringList r = rows(sql);
        // The marker tells a query without rows apart from a row whose text is empty.
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }

    // A new photo as the add-photo thread hands it over.
    static TPvQjPhotoInfoRec newPhoto(const QString& hash, bool storeBytes = true)
    {
        TPvQjPhotoInfoRec p;
        // Type 0 stores the bytes and 4 only the link; Image is filled below in both cases.
        p.ImageType = storeBytes ? 0 : 4;
        p.ImageLink = QStringLiteral("/pictures/%1.jpg").arg(hash);
        p.Image = "JPEG-" + hash.toLatin1();
        p.Thumbnail = "THUMB-" + hash.toLatin1();
        p.Name = QStringLiteral("photo %1").arg(hash);
        p.Description = QStringLiteral("%1.jpg").arg(hash);
        p.Comment = QStringLiteral("%1.jpg").arg(hash);
        p.AlbumId = -1;
        p.Guid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        p.Hash = hash;
        p.FileExt = QStringLiteral("jpg");
        p.ThumbnailExt = QStringLiteral("jpg");
        p.DateTaken = pv::EncodeDate(2021, 7, 14);
        return p;
    }

    // Works on its own copy of the record, into which AddPhoto writes the new id. A photo reported
    // as already there fails the test, so each hash has to be new to the database.
    std::int64_t add(TPvQjPhotoInfoRec p)
    {
        TPvQjExecResultRec r;
        // Starts as true so that the check below also proves that the call set it.
        bool existed = true;
        task->Photo()->AddPhoto(1, p, r, 0, existed);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_FALSE(existed);
        return p.Id;
    }

    static TPvLkTagInfoArray tags(const QStringList& names)
    {
        TPvLkTagInfoArray out;
        for (const QString& n : names)
            out.append(TPvLkTagInfoRec{n, 15});
        return out;
    }

    // Members are destroyed in reverse order, so the task is released before the database file
    // object goes.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

} // namespace pvtest
