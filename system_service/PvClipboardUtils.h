#pragma once
// The clipboard's HTML and format tests.
#include "system_service/PvSystemServiceIntf.h"

#include <QByteArray>

class TPvClipboardUtils : public pv::InterfacedObject<IPvClipboardUtils> {
public:
    bool ReadHTMLClipboard(TPvHTMLClipboardRec& info) override;
    bool HasClipboardFormat(const QString& formatName) override;

    // The MIME type that stands for a clipboard format name ("HTML Format" is text/html).
    static QString mimeTypeOf(const QString& formatName);
    // Reads an "HTML Format" block (description header with byte offsets, then the HTML).
    // False when it does not begin with "Version:" or lacks an offset key; a key followed by
    // no number raises pv::EConvertError.
    static bool parseHTMLFormat(const QByteArray& data, TPvHTMLClipboardRec& info);
    // Clipboard text/html as this system delivers it: either such a block, or the HTML itself
    // (its fragment between the StartFragment/EndFragment comments when they are there).
    static bool parseClipboardHTML(const QByteArray& data, TPvHTMLClipboardRec& info);
};
