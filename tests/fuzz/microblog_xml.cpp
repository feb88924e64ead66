// The XML replies of the microblog services, read through the reply check and the record readers.
#include "fuzz/MicroBlogFuzzClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::useDefaultSettings();
    const int code = pvfuzz::serviceOf(data, size, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15});
    // The top bit chooses between operations 11 and 0, while the whole byte picks the service:
    // 0x80 is 128, and 128 % 11 = 7 gives code 8 with operation 11.
    pvfuzz::TMicroBlogClient api(code, size > 0 && (data[0] & 0x80) ? 11 : 0);
    const bool ok = api.CheckReply(pvfuzz::replyOf(data, size));
    const TPvLkExecutionStatusRec s = api.status();
    pvfuzz::check(ok == s.Success);
    if (pvfuzz::refusedForItsForm(s)) {
        pvfuzz::check(api.xmlDocument().isNull());
        return 0;
    }
    const QDomElement root = api.xmlDocument().documentElement();
    // A reply can pass the check above and still have no root element, which leaves nothing to
    // read.
    if (root.isNull())
        return 0;
    // The same root goes to readers of different record kinds, so each meets elements meant for
    // another and must get through them without crashing.
    TPvMBMicroBlogStatusArray statuses;
    api.ParseXmlStatusList(QString(), root, statuses);
    api.ParseXmlStatusListSince(root, statuses, 1.0);
    TPvMBMicroBlogBasicUserProfileArray users;
    api.ParseXmlUserList(root, users);
    TPvMBMicroBlogDirectMessageInfoArray messages;
    api.ParseXmlDirectMessageList(root, messages, 0);
    TPvMBMicroBlogCommentInfoArray comments;
    api.ParseXmlCommentList(QString(), root, comments);
    TPvMBMicroBlogExtendedUserProfileRec profile;
    api.ParseXmlExtendedUserProfile(root, profile);
    TPvMBMicroBlogStatusRec status;
    api.ParseXmlStatus(root, status);
    return 0;
}
