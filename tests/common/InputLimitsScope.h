#pragma once
// Input limits set for one scope of a test; the stored ones again afterwards.
#include "foundation/PvInputLimits.h"

namespace pvtest {

struct InputLimitsScope {
    explicit InputLimitsScope(const pv::TPvInputLimits& limits) { pv::SetInputLimits(limits); }
    ~InputLimitsScope() { pv::ResetInputLimits(); }
    InputLimitsScope(const InputLimitsScope&) = delete;
    InputLimitsScope& operator=(const InputLimitsScope&) = delete;
};

} // namespace pvtest
