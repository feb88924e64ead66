#pragma once
// The one way the system opens an address from outside text in the desktop's browser or mail
// program. Tests put their own opener in place of the desktop's.
#include <QString>
#include <functional>

class QUrl;

namespace pv {

// Only http, https and mailto addresses from outside text are opened.
bool isOpenableLink(const QUrl& url);
// An http or https address with a host, read strictly (surrounding blanks aside).
bool isWebAddress(const QString& address);
// Opens an openable address on the main thread (from a worker the call returns at once); false
// for an address that is not openable.
bool openOutsideLink(const QString& address);

using LinkOpener = std::function<bool(const QString& address)>;
// Replaces the desktop's opener; an empty opener restores it. Returns the previous one.
LinkOpener setLinkOpener(LinkOpener opener);

} // namespace pv
