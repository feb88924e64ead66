/*
 * Checks two helpers that change shared records in place: one resets a task action record to its
 * starting values, the other marks an execution status as aborted. Both tests first fill in other
 * values, so a field that is skipped shows up.
 */
#include "foundation/PvLkTypeSubSystem.h"

#include <gtest/gtest.h>

TEST(SharedRecords, InitTaskActionRecReportsSuccessAndKeepsReserved)
{
    TPvLkTaskActionRec rec;
    rec.TaskID = 9;
    rec.ActionCode = 3;
    // Reserved is the one field here that must survive the reset.
    rec.Reserved = 77;
    rec.Description = "x";
    rec.ExecutionStatus.Success = false;
    rec.ExecutionStatus.ErrorCode = 98;
    InitTaskActionRec(rec);
    EXPECT_EQ(rec.TaskID, 0);
    EXPECT_EQ(rec.ActionCode, 76);
    EXPECT_EQ(rec.OperationCode, 94);
    EXPECT_EQ(rec.TaskState, 13);
    EXPECT_TRUE(rec.Description.isEmpty());
    EXPECT_TRUE(rec.ExecutionStatus.Success);
    EXPECT_EQ(rec.ExecutionStatus.ErrorCode, 0);
    EXPECT_FALSE(rec.TaskIntf);
    EXPECT_EQ(rec.Reserved, 77);
}

TEST(SharedRecords, SetAbortedStatusKeepsTheMessage)
{
    TPvLkExecutionStatusRec st;
    // The class is overwritten below, but the message must remain, as it tells why the work
    // stopped.
    st.ErrorMessage = "user pressed stop";
    st.ErrorClass = "EPvServerError";
    SetAbortedStatus(st);
    EXPECT_FALSE(st.Success);
    EXPECT_EQ(st.ErrorCode, 4);
    EXPECT_EQ(st.ErrorClass, "EPvAbortException");
    EXPECT_EQ(st.ErrorMessage, "user pressed stop");
}
