/*
 * Resets a task record around its saved Reserved value and stamps a status with abort code 4.
 */
#include "foundation/PvLkTypeSubSystem.h"

void InitTaskActionRec(TPvLkTaskActionRec& rec)
{
    const std::int32_t reserved = rec.Reserved;
    rec = TPvLkTaskActionRec{};
    rec.Reserved = reserved;
}

void SetAbortedStatus(TPvLkExecutionStatusRec& status)
{
    status.Success = false;
    status.ErrorCode = 4;
    status.ErrorClass = kEPvAbortException;
}
