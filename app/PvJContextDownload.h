#pragma once
// The context labels' list from the maker's context service: the cached list at start, a fresh
// one downloaded once per start from [Services] ContextMessageListAddress.
class TPvLkContext;
class TPvQjFileDataUtilsAppOptions;

void PvJConnectContextDownload(TPvLkContext& context, const TPvQjFileDataUtilsAppOptions& options);
void PvJDisconnectContextDownload(TPvLkContext& context);
