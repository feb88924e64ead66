#include "microblog_ui/PvJMicroBlogImages.h"

#include <gtest/gtest.h>

// A registered id keeps its first image: providers and nodes are registered again on every reload.
TEST(MicroBlogImages, FirstRegistrationHolds)
{
    PvJMicroBlogImages::Clear();
    PvJMicroBlogImages::AddProviderImage(3, 40);
    PvJMicroBlogImages::AddProviderImage(3, 13);
    PvJMicroBlogImages::AddListImage(1000001, 66);
    EXPECT_EQ(PvJMicroBlogImages::ProviderImage(3), 40);
    EXPECT_EQ(PvJMicroBlogImages::ProviderImage(4), -1);
    EXPECT_EQ(PvJMicroBlogImages::ListImage(1000001), 66);
    PvJMicroBlogImages::Clear();
    EXPECT_EQ(PvJMicroBlogImages::ListImage(1000001), -1);
}
