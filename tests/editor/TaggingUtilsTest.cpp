// Known tags through the article store and tag-link providers through the resource library.
#include "ArticlePictureFixture.h"
#include "editor/PvLkTaggingUtils.h"

#include "platform/Exception.h"

using namespace edtest;

namespace {

// A resource library that has the given providers, or fails with a message.
class Providers final : public pv::InterfacedObject<IPvLkSystemRes> {
public:
    // What the next call hands out. A test may change either between calls; an empty failure means
    // success.
    TPvLkTagLinkProviderArray list;
    QString failure;
    bool GetPingServiceProviders(TPvLkPingServiceProviderArray&, QString&) override { return true; }
    bool GetTagLinkProviders(TPvLkTagLinkProviderArray& providers, QString& message) override
    {
        // The list is filled in even when the call fails, so a caller has to go by the result and
        // not by whether providers arrived.
        providers = list;
        message = failure;
        return failure.isEmpty();
    }
    bool GetBlogCommentTemplate(const TPvLkGetBlogCommentTemplateRec&, TPvLkGetBlogCommentTemplateResultRec&) override { return false; }
};

// Keeps order and repeats, so a comparison of ids checks both.
QList<std::int32_t> idsOf(const TPvLkTagProviderArray& providers)
{
    QList<std::int32_t> ids;
    for (const auto& p : providers)
        ids << p.Id;
    return ids;
}

TEST(TaggingUtils, TagsGoThroughTheArticleStore)
{
    LoadPictureLibraries();
    DBSession db;
    auto utils = pv::makeIntf<TPvLkTaggingUtils>(db.task); // binds the real resource library
    utils->AddTag(QStringLiteral("sea"));
    utils->AddTag(QStringLiteral("city"));
    utils->SendTagName(QStringLiteral("ignored"));
    QStringList tags;
    utils->GetAllTags(tags);
    // sea was added first but city comes first, so the tags come back sorted. The name given to
    // SendTagName is not stored as a tag.
    EXPECT_EQ(tags, (QStringList{QStringLiteral("city"), QStringLiteral("sea")}));
    TPvLkTagProviderArray providers;
    utils->GetTagProviders(providers);
    EXPECT_FALSE(providers.isEmpty());
}

TEST(TaggingUtils, ProvidersById)
{
    auto res = pv::makeIntf<Providers>();
    res->list = {{2, QStringLiteral("Two"), QStringLiteral("https://two.invalid/%s")},
                 {5, QStringLiteral("Five"), QStringLiteral("https://five.invalid/%s")},
                 {7, QStringLiteral("Seven"), QStringLiteral("https://seven.invalid/%s")}};
    // The article store is null because finding providers by id does without it. The library
    // object stays shared with res, so later changes to res reach utils.
    auto utils = pv::makeIntf<TPvLkTaggingUtils>(pv::IntfPtr<IPvQjDBTask>(), pv::IntfPtr<IPvLkSystemRes>(res.get()));
    struct Case {
        QList<std::int32_t> ids;
        QList<std::int32_t> expected;
    };
    // The result follows the order of the ids asked for: an unknown id such as 9 is left out, and
    // 2 asked twice is returned twice.
    for (const Case& c : {Case{{5, 2}, {5, 2}}, Case{{9}, {}}, Case{{2, 2}, {2, 2}}, Case{{}, {}}}) {
        // The old entry must be gone after the call, also when no provider matches: the result
        // replaces the array and is not appended.
        TPvLkTagProviderArray out{{1, QStringLiteral("stale"), {}, {}}};
        utils->GetTagProvidersById(c.ids, out);
        EXPECT_EQ(idsOf(out), c.expected);
    }
    TPvLkTagProviderArray one;
    utils->GetTagProvidersById({5}, one);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].Name, QStringLiteral("Five"));
    EXPECT_EQ(one[0].TagLink, QStringLiteral("https://five.invalid/%s"));

    // The providers are read even for no ids, so a failing library is heard.
    res->failure = QStringLiteral("Resource table damaged");
    TPvLkTagProviderArray none;
    try {
        // The same object answered before the failure was set, so this also shows that the library
        // is asked again and not remembered.
        utils->GetTagProvidersById({}, none);
        FAIL() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Resource table damaged"));
    }
    EXPECT_THROW(utils->GetTagProviders(none), pv::Exception);
}

} // namespace
