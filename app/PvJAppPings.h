#pragma once
// Where the ping services come from: the resource manager's list.
void PvJConnectPingSources();
