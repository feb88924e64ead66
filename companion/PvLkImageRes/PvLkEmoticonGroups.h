#pragma once
// The two emoticon groups of the image-resource library, read once per process from the compiled-in
// table and artwork.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"

namespace pvimageres {

// Group 1 or 2 in table order; empty for any other group.
TPvLkIconGroup emoticonGroup(int group);
// The icon of the group that has the name (without regard to case); empty when none has.
pv::IntfPtr<IPvLkIconInfo> emoticonIcon(int group, const QString& name);

} // namespace pvimageres
