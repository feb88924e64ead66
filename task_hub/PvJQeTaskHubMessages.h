#pragma once
// Numbers of the hub window's messages (WParam / LParam as each handler reads them) and of the
// messages the hub posts to the main window or tells every form.
inline constexpr int HUB_SHOW_ALERT = 3352;              // alert record
inline constexpr int HUB_ARTICLE_DELETE = 3353;          // 0: article id; 1: deletion completion
inline constexpr int HUB_PUBLISH_COMPLETE = 3354;        // library publish completion
inline constexpr int HUB_UPLOAD_PHOTO_COMPLETE = 3355;
inline constexpr int HUB_MB_USER_DETAIL = 3357;          // success flag, friend record
inline constexpr int HUB_MB_FRIEND_LIST_PROGRESS = 3358;
inline constexpr int HUB_MB_FRIEND_LIST_COMPLETE = 3359;
inline constexpr int HUB_MB_PUBLISH_STATUS_COMPLETE = 3360;
inline constexpr int HUB_MB_BACKUP_PROGRESS = 3361;
inline constexpr int HUB_MB_BACKUP_COMPLETE = 3362;      // result, refresh-tags flag
inline constexpr int HUB_MB_BACKUP_COUNT = 3363;
inline constexpr int HUB_MB_BACKUP_FINISHED = 3364;
inline constexpr int HUB_MB_FOLLOW_COMPLETE = 3367;
inline constexpr int HUB_MB_LATEST_IDS_COMPLETE = 3368;  // success flag
inline constexpr int HUB_MB_FRIEND_GROUP_CHANGED = 3370;
inline constexpr int HUB_MB_DELETE_STATUS_COMPLETE = 3371;
inline constexpr int HUB_MB_POST_COUNTS = 3373;
inline constexpr int HUB_IMPORT_COMPLETE = 3375;
inline constexpr int HUB_WEBLOG_PING_COMPLETE = 3376;
inline constexpr int HUB_GET_USER_INFO_COMPLETE = 3378;
inline constexpr int HUB_GET_BLOG_LISTS_COMPLETE = 3379;
inline constexpr int HUB_COMMUNITY_ALERT = 3380;
inline constexpr int HUB_BLOG_LIST_BACKUP_FAILED = 3383;
inline constexpr int HUB_VERIFICATION_CODE_REQUIRED = 3386; // query
inline constexpr int HUB_WEB_AUTH_COMPLETE = 3394;
inline constexpr int HUB_GET_TOKEN_COMPLETE = 3395;
inline constexpr int HUB_VERSION_CHECKED = 3396;
inline constexpr int HUB_GET_ALBUMS_COMPLETE = 3397;
inline constexpr int HUB_POST_PROPERTY_CHANGED = 3400;   // change kind, post property (kind 0)
inline constexpr int HUB_EDIT_COMMENT_COMPLETE = 3401;
inline constexpr int HUB_DELETE_COMMENT_COMPLETE = 3402;
inline constexpr int HUB_FTP_TEST_COMPLETE = 3404;
inline constexpr int HUB_BLOG_TASK_PROGRESS = 3405;      // task id, position
inline constexpr int HUB_GET_TEMPLATE_COMPLETE = 3406;
inline constexpr int HUB_MB_GET_TOKEN_COMPLETE = 3410;
inline constexpr int HUB_MB_LOGIN_COMPLETE = 3411;
inline constexpr int HUB_PING_SERVER_COMPLETE = 3412;
inline constexpr int HUB_COMMENTS_RECEIVED = 3416;
inline constexpr int HUB_SIGN_UP_COMPLETE = 3420;
inline constexpr int HUB_RETRY_TASK = 3429;              // job record
inline constexpr int HUB_CREATE_BLOG_COMPLETE = 3438;
inline constexpr int HUB_ADD_WEB_ALBUM_COMPLETE = 3439;
inline constexpr int HUB_MB_ACCOUNT_QUERY = 3441;        // query: account id, account record
inline constexpr int HUB_PUBLISH_START = 3449;           // query: task id, ping id array
inline constexpr int HUB_COMMENT_SYNC_COMPLETE = 3455;
inline constexpr int HUB_MB_ACCOUNT_VERIFIED = 3456;
inline constexpr int HUB_IMPORT_START = 3457;
inline constexpr int HUB_IMPORT_PROGRESS = 3458;
inline constexpr int HUB_IMPORT_BLOG_BEGIN = 3459;
inline constexpr int HUB_IMPORT_SECTION_BEGIN = 3460;
inline constexpr int HUB_BLOG_ACCOUNT_QUERY = 3461;      // query: account key, account record
inline constexpr int HUB_BLOG_LIST_QUERY = 3462;         // query: blog list id, blog list record
inline constexpr int HUB_BLOG_LIST_NAME_QUERY = 3463;    // query: blog list id, text
inline constexpr int HUB_LOCAL_PHOTO_DELETED = 3464;     // the photo manager's deletion record
inline constexpr int HUB_ONLINE_PHOTO_DELETED = 3465;    // the photo manager's deletion record
inline constexpr int HUB_PING_LIST_QUERY = 3490;         // query: (job type, entry id), ping id array
inline constexpr int HUB_MB_MAIN_CALL = 3466;            // a microblog worker's call on the main thread

// To the main window (posted) and to every form (broadcast).
inline constexpr int MAIN_BLOG_POSTS_CHANGED = 2275;
inline constexpr int MAIN_PHOTOS_CHANGED = 2323;
inline constexpr int MAIN_SHOW_VERIFICATION_CODE = 2324;
inline constexpr int MAIN_NEW_VERSION_FOUND = 2333;
inline constexpr int MAIN_LOCAL_PHOTO_DELETED = 3350;
inline constexpr int MAIN_ONLINE_PHOTO_DELETED = 3351;
inline constexpr int MAIN_MB_NEW_MESSAGES = 3381;
inline constexpr int FORMS_MB_PUBLISHED = 3451;
inline constexpr int FORMS_MB_PUBLISH_FAILED = 3452;

// Status kinds of a microblog publish job (TPvLkQeTaskPublisMicroBlogStatusRec.StatusKind).
namespace PvHubStatusKind {
inline constexpr unsigned char New = 1;
inline constexpr unsigned char Retweet = 2;       // ReplyTo.PostId names the status retweeted
inline constexpr unsigned char DirectMessage = 3; // ReplyTo names the receiver
inline constexpr unsigned char Reply = 5;         // ReplyTo names the user and the status answered
} // namespace PvHubStatusKind
