// Reading blobs with the engine's own calls, for the paths that bypass the driver.
#pragma once

#include <QByteArray>

#include <ibase.h>

namespace pv::fb {

// The blob read whole into one buffer of its length (segments of up to 64 KB). An engine failure
// goes to raise with its status; any other problem throws EDatabaseError.
QByteArray readBlobWhole(isc_db_handle database, isc_tr_handle transaction, const ISC_QUAD& id,
                         void (*raise)(const ISC_STATUS* status));
// The same into a buffer of the caller's: its room is used again when no one else holds it and it
// is large enough, so that no new memory has to be mapped for each large blob.
void readBlobWhole(isc_db_handle database, isc_tr_handle transaction, const ISC_QUAD& id, void (*raise)(const ISC_STATUS* status),
                   QByteArray& into);

} // namespace pv::fb
