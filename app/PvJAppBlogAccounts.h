#pragma once
// Connects the blog account wizard to the commands below it that run it (runners of the views, the
// blog-list trees, the template download and the community set-up) and fills the hooks through
// which the blog data and the account writer reach the lists above them.
void PvJConnectBlogAccounts();
void PvJDisconnectBlogAccounts();
