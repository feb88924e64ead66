#pragma once
// The endpoint table of the microblog services: one row per service code (1 to 15), one column
// per remote operation, each cell an address template; an empty cell: the service lacks it.
// The paths and queries are data; hosts, the Follow5 key and the Sina application key are
// settings of the API's settings store.
#include <QString>
#include <cstdint>

namespace PvMicroBlogEndpoint {
enum Column : int {
    PublicTimeline, UserTimeline, UpdateStatus, VerifyCredentials, FriendsTimeline, ShowStatus, DestroyStatus,
    ShowUser, ReplyStatus, RetweetStatus, NewDirectMessage, Friends, Followers, Favorites, Mentions,
    SpecUserTimeline, DirectMessagesReceived, DirectMessagesSent, DestroyDirectMessage, FriendshipCreate,
    FriendshipDestroy, FriendshipExists, FavoritesCreate, FavoritesDestroy, BlocksCreate, BlocksDestroy,
    CommentsTimeline, ReplyComment, DestroyComment, RetweetedByMe, RetweetedToMe, RetweetsOfMe, RetweetedToUser,
    RetweetedByUser, ShowDirectMessage, UploadWithPicture, ColumnCount
};
}

class TPvMicroBlogApiSettings;

// The cell's path and query under the host (empty: the service lacks the operation).
QString MicroBlogEndpointPath(std::int32_t service, int column);
// The whole template: the host of the service from the settings, then the path; empty for an
// empty cell, a service or column out of range.
QString MicroBlogEndpointUrl(const TPvMicroBlogApiSettings& settings, std::int32_t service, int column);
// The name of the host setting a cell is read under (empty for an empty cell).
QString MicroBlogEndpointHostSetting(std::int32_t service, int column);
bool MicroBlogSupports(std::int32_t service, int column);
bool MicroBlogSupportsPicture(std::int32_t service);
