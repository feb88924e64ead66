/*
 * Loads the comments of one blog list in one state, newest first, and counts them. Each row is
 * copied into a record, and where no plain text is stored it is made from the HTML content. That
 * conversion first strips the tags, then decodes the entities, then limits the blank lines, and it
 * depends on this order. Nothing is written to the database.
 */
#include "companion/PvQjDBTask/PvQjDBTaskPostComments.h"
#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"

#include "core/db/PvSQLHelper.h"

#include <QRegularExpression>

#include <algorithm>

namespace pv::dbtask::postcomments {

namespace {

// Works through the text once and never rescans its own output, so "&amp;lt;" becomes "&lt;" and
// not "<". Entities it does not know stay as they were written.
QString decodeCommentEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    // The digit limits keep every number within a uint: at most 9999999 in decimal or FFFFFF in
    // hex. Names are matched later with their case, so "&AMP;" is left alone.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString value;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogate range and anything above the Unicode limit are refused, since
            // none of them is a character of its own. "&#x41;" gives "A", while "&#0;" stays as
            // text.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                value = QString::fromUcs4(&c, 1);
            }
        } else if (name == QLatin1String("amp")) {
            value = QStringLiteral("&");
        } else if (name == QLatin1String("lt")) {
            value = QStringLiteral("<");
        } else if (name == QLatin1String("gt")) {
            value = QStringLiteral(">");
        } else if (name == QLatin1String("quot")) {
            value = QStringLiteral("\"");
        } else if (name == QLatin1String("apos")) {
            value = QStringLiteral("'");
        } else if (name == QLatin1String("nbsp")) {
            value = QStringLiteral(" ");
        }
        // An empty value is the sign that nothing was decoded, so a new branch must not use an
        // empty string as its result.
        out += value.isEmpty() ? m.captured(0) : value;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

// Text without tags or entities takes a short way out: only CRLF pairs and the outer white space
// change, and runs of blank lines are kept. Other text goes through the full conversion.
QString commentPlainText(const QString& html)
{
    // one pass: a list of thousands of comments is turned into text on every load
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return QString(html).replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed();
    QString text;
    text.reserve(html.size());
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0)
                break; // a tag cut off at the end
            QStringView tag = QStringView(html).mid(i + 1, end - i - 1).trimmed();
            qsizetype len = 0;
            // Reads the tag name up to the first character that is neither letter nor digit,
            // allowing a leading slash. "<br>", "<BR />" and "<br/>" all give "br". Paragraphs,
            // blocks and list items break the line at their closing tag only, so a pair adds one
            // newline.
            while (len < tag.size() && (tag.at(len).isLetterOrNumber() || (len == 0 && tag.at(0) == QLatin1Char('/'))))
                ++len;
            const QString name = tag.left(len).toString().toLower();
            if (name == QLatin1String("br") || name == QLatin1String("/p") || name == QLatin1String("/div") || name == QLatin1String("/li"))
                text += QLatin1Char('\n');
            // Jumps to the closing bracket; the loop's own step then moves past it.
            i = end;
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else {
            text += c;
        }
    }
    // Decoding has to follow the tag removal: "&lt;b&gt;" is text the commenter typed and must
    // come out as "<b>", not vanish as a tag.
    text = decodeCommentEntities(text);
    // at most one blank line between paragraphs
    QString out;
    out.reserve(text.size());
    // Counts newlines in a row; the third and later ones are dropped, so four between two words
    // become two. Any other character, even a space, starts the count again.
    int breaks = 0;
    for (const QChar c : std::as_const(text)) {
        breaks = c == QLatin1Char('\n') ? breaks + 1 : 0;
        if (breaks <= 2)
            out += c;
    }
    return out.trimmed();
}

// The left joins keep a comment whose post or article row is gone; its title column is then NULL.
// The period condition is added to the end of the where clause, so that clause must stay last in
// the statement.
TPvQjPostCommentArray loadComments(QSqlDatabase& db, std::int64_t blogListId, std::uint8_t status, int period)
{
    // The period condition is built from integers only; the ids and the state are bound.
    const QString sql = QStringLiteral(
                            "select c.PQZJPCM_ID, c.PQZJPCM_PID, c.PQZJPCM_COMMENT_ID, c.PQZJPCM_COMMENT_ID_HASH, "
                            "c.PQZJPCM_COMMENT_PID, c.PQZJPCM_COMMENT_PID_HASH, a.PQZJAR_ARTICLE_TITLE, "
                            "c.PQZJPCM_CONTENT, "
                            "c.PQZJPCM_TEXT_CONTENT, c.PQZJPCM_PERMALINK, "
                            "c.PQZJPCM_STATUS, c.PQZJPCM_PUBLISH_DATE, c.PQZJPCM_UPDATE_DATE, c.PQZJPCM_PQZJPP_ID, "
                            "c.PQZJPCM_SERVER_POST_ID, "
                            "c.PQZJPCM_PQZJBL_ID, c.PQZJPCM_AUTHOR_NAME, c.PQZJPCM_AUTHOR_URL, c.PQZJPCM_AUTHOR_EMAIL, c.PQZJPCM_AUTHOR_IP, "
                            "c.PQZJPCM_USER_ID, c.PQZJPCM_TASK_STATUS, c.PQZJPCM_DATETIME_MODIFIED, c.PQZJPCM_DATETIME_CREATED "
                            "from PV_QZJ_POST_COMMENT c left join PV_QZJ_POST_PROPERTY p on p.PQZJPP_ID = c.PQZJPCM_PQZJPP_ID "
                            "left join PV_QZJ_ARTICLE a on a.PQZJAR_ID = p.PQZJPP_PQZJAR_ID "
                            "where c.PQZJPCM_PQZJBL_ID = ? and c.PQZJPCM_STATUS = ?")
                      + PvPeriodClause(QStringLiteral("c.PQZJPCM_PUBLISH_DATE"), period);
    QSqlQuery q = runBound(db, sql, {big(blogListId), int(status)});
    TPvQjPostCommentArray out;
    while (q.next()) {
        // The numbers below are positions in the select list, so a column inserted in the middle
        // shifts every later one.
        TPvQjPostCommentRec c;
        c.Id = q.value(0).toLongLong();
        c.Pid = q.value(1).toLongLong();
        c.CommentId = columnText(q.value(2));
        c.CommentIdHash = columnText(q.value(3));
        c.CommentPid = columnText(q.value(4));
        c.CommentPidHash = columnText(q.value(5));
        c.ArticleTitle = columnText(q.value(6));
        c.Content = columnText(q.value(7));
        c.TextContent = columnText(q.value(8));
        // Stored plain text wins. Otherwise the text is derived again on each load, as the result
        // is not saved.
        if (c.TextContent.isEmpty())
            c.TextContent = commentPlainText(c.Content);
        c.Permalink = columnText(q.value(9));
        c.Status = std::uint8_t(q.value(10).toInt());
        c.PublishDate = dateTimeOf(q.value(11));
        // Only the time of day is taken from this column and set on the fixed date 1899-12-30;
        // NULL becomes the "not set" value.
        c.UpdateDate = q.value(12).isNull() ? pv::kDateTimeNotSet : pv::fromQDateTime(QDateTime(QDate(1899, 12, 30), q.value(12).toTime()));
        c.PostPropertyId = q.value(13).toLongLong();
        c.ServerPostId = columnText(q.value(14));
        c.BlogListId = q.value(15).toLongLong();
        c.AuthorName = columnText(q.value(16));
        c.AuthorUrl = columnText(q.value(17));
        c.AuthorEmail = columnText(q.value(18));
        c.AuthorIp = columnText(q.value(19));
        c.UserId = columnText(q.value(20));
        c.TaskStatus = std::int16_t(q.value(21).toInt());
        c.Modified = dateTimeOf(q.value(22));
        c.Created = dateTimeOf(q.value(23));
        out.append(c);
    }
    // sorted here: the engine would sort the whole wide rows
    std::sort(out.begin(), out.end(), [](const TPvQjPostCommentRec& a, const TPvQjPostCommentRec& b) {
        // The id settles equal dates, because std::sort promises no order for equal elements. Of
        // comments 8 and 9 published at the same moment, 9 comes first.
        return a.PublishDate != b.PublishDate ? a.PublishDate > b.PublishDate : a.Id > b.Id;
    });
    return out;
}

// Uses the same list and state conditions as loadComments but no period, so the count can exceed
// the number of comments loaded for a limited period.
std::int32_t countComments(QSqlDatabase& db, std::int64_t blogListId, std::uint8_t status)
{
    QSqlQuery q = runBound(db, QStringLiteral("select count(*) from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = ? and PQZJPCM_STATUS = ?"),
                           {big(blogListId), int(status)});
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace pv::dbtask::postcomments
