// Publishing a status with a picture: a multipart/form-data POST signed with OAuth.
#include "foundation/PvMultiPartFormDataStream.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"
#include "microblog_service/api/PvJMicroBlogOAuthShared.h"
#include "platform/Format.h"

#include <QBuffer>
#include <QFile>

using pvmb::enc;
using pvmb::kMethodGet;
using pvmb::kMethodPost;

// Sends a body the caller has already completed and hands the raw answer back in reply. Judging
// that answer is the caller's part, as UpdateStatusWithPic does with CheckReply.
void TPvJMicroBlogOAuthApi::SendSignedMultipart(const QString& url, const QString& contentType, QByteArray& reply,
                                                QIODevice* body, const QString& extraParams)
{
    prepareSigner(url, kMethodPost);
    // The token and its secret have to be in the signer before EnsureSignature, because an OAuth
    // 1.0 signature covers the token and is keyed with the secret.
    m_signer.SetToken(m_token.Token);
    m_signer.SetTokenSecret(m_token.TokenSecret);
    // The parts themselves are not signed; only the extra parameters are.
    if (!extraParams.isEmpty())
        m_signer.SetPostParams(extraParams);
    m_signer.EnsureSignature();
    // The lines are kept in a member, so those of an earlier request would still be there if they
    // were not dropped first.
    m_headerLines.clear();
    m_headerLines.append(QStringLiteral("Connection: Keep-Alive"));
    m_headerLines.append(authorizationLine(MicroBlogType != 1 && MicroBlogType != 12, true));
    // Type 10 is posted to the address the signer returns; the other types use the plain address
    // and rely on the Authorization line.
    m_http.SetURL(MicroBlogType == 10 ? m_signer.GetSignedURL() : url);
    m_http.SetCustomHeader(m_header);
    m_http.PostStreamWithContentType(body, contentType, reply);
}

// Builds the form for the service, posts it and reads the answer. Types 10 and 11 then need a
// second signed request, which fills result.Status, and result.Response ends up holding the answer
// to that one.
void TPvJMicroBlogOAuthApi::UpdateStatusWithPic(TPvMBMicroBlogUpdateStatusWithPicRec request,
                                                TPvMBMicroBlogUpdateStatusWithPicResultRec& result)
{
    TPvJMicroBlogCommonApi::UpdateStatusWithPic(request, result);
    ResetExecutionStatus();
    runFrame([&] {
        TPvMultiPartFormDataStream form;
        form.SetUTF8(true);
        QString fileField = QStringLiteral("pic");
        // The form fields that take part in the signature, encoded and joined like a query. It
        // stays empty for types 1, 3, 8 and 9, so their text travels in the form unsigned.
        QString extra;
        switch (MicroBlogType) {
        case 1:
            form.AddFormField(QStringLiteral("status"), request.Text);
            if (!request.InReplyToStatusId.isEmpty())
                form.AddFormField(QStringLiteral("in_reply_to_status_id"), request.InReplyToStatusId);
            fileField = QStringLiteral("media[]");
            break;
        case 3:
            if (!request.Text.isEmpty())
                form.AddFormField(QStringLiteral("status"), request.Text);
            if (!request.SourcePart.isEmpty())
                form.AddFormField(QStringLiteral("source "), request.SourcePart);
            fileField = QStringLiteral("photo");
            break;
        case 8:
        case 9:
            form.AddFormField(QStringLiteral("status"), request.Text);
            break;
        case 10:
            form.AddFormField(QStringLiteral("format"), QStringLiteral("xml"));
            form.AddFormField(QStringLiteral("content"), request.Text);
            form.AddFormField(QStringLiteral("clientip"), QStringLiteral("127.0.0.1"));
            form.AddFormField(QStringLiteral("jing"), QString());
            form.AddFormField(QStringLiteral("wei"), QString());
            // This repeats the fields added above with the same values, so a change to one list
            // has to be made in the other. The text "a&b" goes into its part as it is and appears
            // here as "a%26b".
            extra = QStringLiteral("format=xml&content=") + enc(request.Text) + QStringLiteral("&clientip=127.0.0.1&jing=&wei=");
            break;
        case 12:
            // Unlike the other types, the part itself carries the encoded text, which is the same
            // value that is signed on the next line.
            form.AddFormField(QStringLiteral("status"), enc(request.Text));
            extra = QStringLiteral("status=") + enc(request.Text);
            break;
        case 13:
            // An empty field name skips the picture block below, so PicturePath is not looked at
            // for this type.
            fileField.clear();
            break;
        default:
            break;
        }
        if (!fileField.isEmpty()) {
            // A missing or unreadable picture fails here, before anything is sent.
            QFile file(request.PicturePath);
            if (request.PicturePath.isEmpty() || !file.open(QIODevice::ReadOnly))
                throw pv::Exception(QStringLiteral("The picture \"%1\" cannot be read.").arg(request.PicturePath));
            QByteArray bytes = file.readAll();
            // readAll returns whatever it got before a failure, so without this check a truncated
            // picture could be published.
            if (file.error() != QFileDevice::NoError)
                throw pv::Exception(QStringLiteral("The picture \"%1\" cannot be read.").arg(request.PicturePath));
            QBuffer picture(&bytes);
            picture.open(QIODevice::ReadOnly);
            form.AddFile(fileField, request.PictureFileName, request.ContentType, &picture);
        }
        form.CloseParts();
        SendSignedMultipart(request.Url, form.ContentType(), result.Response, &form, extra);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        QString pictureUrl;
        if (!pvmb::isJson(MicroBlogType))
            ParseXmlStatus(singleItemNode(), result.Status);
        else if (MicroBlogType == 11)
            pictureUrl = ReadJsonText(Json.GetRoot(), QStringLiteral("upload_image_url"));
        else if (MicroBlogType == 12)
            ParseJsonStatus(Json.GetRoot(), result.Status);

        if (MicroBlogType == 10) {
            // The id is saved before the status is emptied, since the request that reads the new
            // status back is built from it.
            const QString newId = result.Status.Id;
            result.Status = TPvMBMicroBlogStatusRec{};
            const QString show = GetApiHostAddress() + QStringLiteral("/api/t/show?format=xml&id=") + enc(newId);
            SendSignedRequest(show, kMethodGet, result.Response);
            const QString nick = ExtractMentionedNick(DecodeReplyText(result.Response));
            if (!nick.isEmpty()) {
                m_firstError = false;
                SetFaultError(pv::Format(QStringLiteral("信息发布成功，但是由于信息有敏感词，所以信息无法公开：%s"), nick));
                m_status.ErrorCode = 100;
            } else if (CheckReply(result.Response)) {
                ParseXmlStatus(singleItemNode(), result.Status);
            }
        } else if (MicroBlogType == 11) {
            // The picture is uploaded first; the status carries its address (the text alone without one).
            result.Status = TPvMBMicroBlogStatusRec{};
            // Reached only after an accepted upload: a refused one has already returned, and no
            // status is published for it.
            const QString update = GetApiHostAddress() + QStringLiteral("/statuses/update.json");
            SendSignedRequest(update, kMethodPost, result.Response, QStringLiteral("status=") + enc(request.Text) + enc(pictureUrl));
            TraceResponse(result.Response);
            if (CheckReply(result.Response))
                ParseJsonStatus(Json.GetRoot(), result.Status);
        }
    });
    // Runs after the frame, when a failure has already been turned into the execution status that
    // this rule examines.
    applyDuplicateRule();
}
