// The JSON replies of the microblog services, read through the reply check and the record readers.
#include "fuzz/MicroBlogFuzzClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::useDefaultSettings();
    // The first byte sets both service and operation: 0x1C is 28, so 28 % 3 = 1 picks code 12, and
    // its high four bits give operation 1.
    const int code = pvfuzz::serviceOf(data, size, {11, 12, 13});
    pvfuzz::TMicroBlogClient api(code, size > 0 ? data[0] >> 4 : 0);
    const bool ok = api.CheckReply(pvfuzz::replyOf(data, size));
    const TPvLkExecutionStatusRec s = api.status();
    pvfuzz::check(ok == s.Success);
    const TPvJJSONRef root = api.json().GetRoot();
    // Only a refusal for form or limits must leave no root. A reply that failed otherwise but has
    // a tree still goes to the readers, each of which must cope with a root of any shape.
    if (pvfuzz::refusedForItsForm(s)) {
        pvfuzz::check(!root);
        return 0;
    }
    if (!root)
        return 0;
    TPvMBMicroBlogStatusArray statuses;
    api.ParseJsonStatusList(QString(), root, statuses);
    api.ParseJsonStatusListSince(root, statuses, 1.0);
    TPvMBMicroBlogBasicUserProfileArray users;
    api.ParseJsonUserList(root, users);
    TPvMBMicroBlogDirectMessageInfoArray messages;
    api.ParseJsonDirectMessageList(root, messages, 0);
    TPvMBMicroBlogExtendedUserProfileRec profile;
    api.ParseJsonExtendedUserProfile(root, profile);
    for (const TPvJJSONRef& item : TPvJMicroBlogCommonApi::AsJsonList(root)) {
        TPvMBMicroBlogCommentInfoRec comment;
        api.ParseJsonComment(item, comment);
    }
    return 0;
}
