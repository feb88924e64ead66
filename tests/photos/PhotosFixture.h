#pragma once
// My Album's data on a fresh real database: the program's signed-in data module (dmQessikDB), its
// options, and the album, tag and upload-target modules over the session's stores. Message boxes
// are answered (the first button, or `answer`) and recorded.
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "core/db/dmOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace photostest {

class PhotosModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        dmOptions = options.get();
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer != 0 ? answer : (r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result);
        });
        album = std::make_unique<TdmPhotoAlbum>();
        album->PhotoStore = db->DBTask()->Photo();
        dmPhotoAlbum = album.get();
        tags = std::make_unique<TdmPhotoTag>();
        tags->PhotoStore = album->PhotoStore;
        dmPhotoTag = tags.get();
        uploads = std::make_unique<TdmImageUploadMethod>();
        dmImageUploadMethod = uploads.get();
    }
    void TearDown() override
    {
        uitest::flushDeletes();
        dmImageUploadMethod = nullptr;
        uploads.reset();
        dmPhotoTag = nullptr;
        tags.reset();
        dmPhotoAlbum = nullptr;
        album.reset();
        pv::setMessageService(previous);
        dmOptions = nullptr;
        options.reset();
        dmQessikDB = nullptr;
    }

    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmOptions> options;
    pv::MessageService previous;
    QStringList messages;
    int answer = 0; // 0: the first button
    uitest::ThemeSandbox themes;
    std::unique_ptr<TdmPhotoAlbum> album;
    std::unique_ptr<TdmPhotoTag> tags;
    std::unique_ptr<TdmImageUploadMethod> uploads;
};

} // namespace photostest
