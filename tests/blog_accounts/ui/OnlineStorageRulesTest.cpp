// The online storage wizard's rules on their own: the checks of the host and the web address, the
// folder moves, which folder names are listed, and each page's title and buttons.
#include "blog_accounts/ui/dmOnlineStorageWizard.h"
#include "platform/data/DataCursor.h"

#include <gtest/gtest.h>

namespace {

// Checks the wizard's decisions on a bare TdmOnlineStorageWizard, with no window, server or
// database set up by the tests. Most of the work is done by tables whose rows pair an input with
// its expected result, and SCOPED_TRACE names the row when one fails. The validators return a
// message, empty when the text is accepted, and rewrite the accepted text in place. The folder
// list and the page descriptions depend on state held in the object, so there the order of calls
// matters.
TEST(OnlineStorageRules, HostTextsAreCheckedAndGetTheirScheme)
{
    TdmOnlineStorageWizard d;
    struct Case {
        QString text;
        QString message; // empty: accepted
        QString stored;
    };
    const QString enter = QStringLiteral("Please enter your FTP Server Host Name.");
    const QString valid = QStringLiteral("Please enter a valid FTP Server Host Name.");
    for (const Case& c : {
             Case{QString(), enter, {}},
             Case{QStringLiteral("   "), enter, {}},
             Case{QStringLiteral(" ftp.example.org "), {}, QStringLiteral("ftp://ftp.example.org")},
             Case{QStringLiteral("ftps://Secure.Example"), {}, QStringLiteral("ftps://Secure.Example")},
             Case{QStringLiteral("FTP://host/www"), {}, QStringLiteral("FTP://host/www")},
             Case{QStringLiteral("ftp://"), valid, {}},
             Case{QStringLiteral("ftp:///www"), valid, {}},
             Case{QStringLiteral("http://host"), valid, {}},
             Case{QStringLiteral("sftp://host"), valid, {}},
             Case{QStringLiteral("ftp://ho st"), valid, {}},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        // ValidateHost changes its argument, so it gets a copy and the row stays as written.
        QString text = c.text;
        EXPECT_EQ(d.ValidateHost(text), c.message);
        // For a refused text just the message is checked; what is left in the argument is not part
        // of the rule.
        if (c.message.isEmpty())
            EXPECT_EQ(text, c.stored);
    }
}

TEST(OnlineStorageRules, WebAddressTextsAreCheckedAndGetTheirScheme)
{
    TdmOnlineStorageWizard d;
    struct Case {
        QString text;
        QString message;
        QString stored;
    };
    const QString enter = QStringLiteral("Please enter your Web URL.");
    const QString valid = QStringLiteral("Please enter a valid Web URL.");
    for (const Case& c : {
             Case{QString(), enter, {}},
             Case{QStringLiteral("www.example.org/pics"), {}, QStringLiteral("http://www.example.org/pics")},
             Case{QStringLiteral("HTTPS://www.example.org/"), {}, QStringLiteral("HTTPS://www.example.org/")},
             Case{QStringLiteral("http://"), valid, {}},
             Case{QStringLiteral("ftp://www.example.org/"), valid, {}},
             Case{QStringLiteral("file:///etc"), valid, {}},
             Case{QStringLiteral("javascript://x"), valid, {}},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        QString text = c.text;
        EXPECT_EQ(d.ValidateWebURL(text), c.message);
        if (c.message.isEmpty())
            EXPECT_EQ(text, c.stored);
    }
}

TEST(OnlineStorageRules, FolderMovesAndListedNames)
{
    // The root is its own parent, and a trailing slash makes no difference: "/a/b" and "/a/b/"
    // both give "/a/".
    for (const auto& [path, parent] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("/"), QStringLiteral("/")},
             {QStringLiteral("/a/"), QStringLiteral("/")},
             {QStringLiteral("/a/b/"), QStringLiteral("/a/")},
             {QStringLiteral("/a/b"), QStringLiteral("/a/")}}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(TdmOnlineStorageWizard::ParentPath(path), parent);
    }
    // A plain name is a single path step. A leading dot is fine, but an empty name, "." and "..",
    // either kind of slash and control characters are refused, since such a name could lead out of
    // the current folder or garble the list.
    for (const auto& [name, plain] : std::initializer_list<std::pair<QString, bool>>{
             {QStringLiteral("photos"), true},
             {QStringLiteral("My Photos 2009"), true},
             {QStringLiteral(".hidden"), true},
             {QString(), false},
             {QStringLiteral("."), false},
             {QStringLiteral(".."), false},
             {QStringLiteral("a/b"), false},
             {QStringLiteral("..\\up"), false},
             {QStringLiteral("tab\tname"), false},
             {QStringLiteral("bell\x07"), false}}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PvIsPlainFTPFolderName(name), plain);
    }

    // The list of a reply: the current folder first, the plain sub-folders below it.
    TdmOnlineStorageWizard d;
    // The host ends in a slash on purpose: joined with "/photos/" it must give one slash between
    // them, not two.
    d.Account.Host.HostName = QStringLiteral("ftp://host/");
    // Of the four names, ".." and "a/b" are dropped and the other two are sorted, so the list has
    // three records with the current folder. The path is given without its trailing slash and
    // gains one.
    d.FillFolderList(QStringLiteral("/photos"), {QStringLiteral("2010"), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("2009")});
    EXPECT_EQ(d.Account.RemotePath, QStringLiteral("/photos/"));
    EXPECT_EQ(d.DisplayPath(), QStringLiteral("ftp://host/photos/"));
    EXPECT_EQ(d.SubFolderNames(), (QStringList{QStringLiteral("2009"), QStringLiteral("2010")}));
    pv::DataCursor& c = *d.cdsFTPDirList;
    ASSERT_EQ(c.recordCount(), 3);
    c.first();
    EXPECT_EQ(c.asString(QStringLiteral("DirName")), QStringLiteral("photos"));
    EXPECT_EQ(c.asString(QStringLiteral("DisplayName")), QStringLiteral(":: Default ::"));
    EXPECT_EQ(c.asInteger(QStringLiteral("Pid")), 0);
    // Read before moving on, because the next record's Pid is compared with it; a Pid of 0 marks
    // the top of the tree.
    const qint64 top = c.asInteger(QStringLiteral("Id"));
    c.next();
    EXPECT_EQ(c.asInteger(QStringLiteral("Type")), 1);
    EXPECT_EQ(c.asInteger(QStringLiteral("Pid")), top);

    // A second fill replaces the first. Even an empty reply leaves the record of the current
    // folder, which at the root is named "/" because the path has no last part.
    d.FillFolderList(QStringLiteral("/"), {});
    EXPECT_TRUE(d.IsAtRoot());
    EXPECT_EQ(d.cdsFTPDirList->asString(QStringLiteral("DirName")), QStringLiteral("/"));
    EXPECT_FALSE(d.GoUp()) << "the top has no parent";
}

TEST(OnlineStorageRules, PagesHaveTheirTitlesAndButtons)
{
    TdmOnlineStorageWizard d;
    struct Case {
        int page;
        bool remove;
        std::uint8_t mode;
        const char* title;
        bool back, next, cancel;
        std::uint8_t nextKind, cancelKind;
    };
    // Page 3 appears three times because its Back button depends on the mode, and page 5 twice
    // because removing changes its title and buttons. Page 8 offers Next alone: the account is set
    // up, so neither Back nor Cancel applies.
    const Case cases[] = {
        {0, false, 0, "Online Storage Setup", false, true, true, 1, 1},
        {1, false, 0, "Requesting Service", false, false, true, 1, 2},
        {2, false, 0, "FTP Account Setup", true, true, true, 1, 2},
        {3, false, 0, "FTP Server Settings", true, true, true, 1, 2},
        {3, false, 2, "FTP Server Settings", false, true, true, 1, 2},
        {3, false, 3, "FTP Server Settings", false, true, true, 1, 2},
        {4, false, 0, "FTP Account Properties", true, true, true, 1, 2},
        {5, false, 0, "Existing FTP Accounts", true, true, true, 1, 2},
        {5, true, 0, "Remove FTP Accounts", true, false, true, 1, 1},
        {6, false, 0, "FTP Storage Folders", true, true, true, 1, 2},
        {7, false, 0, "Web URL", true, true, true, 1, 2},
        {8, false, 0, "Setup Complete", false, true, false, 2, 2},
        {9, false, 0, "Blog Server Storage", true, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // PageInfo takes the remove flag as an argument but the mode from the object, so the mode
        // is set anew for each row; otherwise mode 3 would carry over into page 4.
        d.SetSetupMode(c.mode);
        const TPvQjPageInfoRec info = d.PageInfo(c.page, c.remove);
        EXPECT_EQ(info.PageIndex, c.page);
        EXPECT_EQ(info.Title, QString::fromLatin1(c.title));
        // The wording of the description is left open; it must just not be empty.
        EXPECT_FALSE(info.Description.isEmpty());
        EXPECT_EQ(info.BackButton.Enabled, c.back);
        EXPECT_EQ(info.NextButton.Enabled, c.next);
        EXPECT_EQ(info.CancelButton.Enabled, c.cancel);
        EXPECT_EQ(info.NextButton.CaptionKind, c.nextKind);
        EXPECT_EQ(info.CancelButton.CaptionKind, c.cancelKind);
    }
}

} // namespace
