#pragma once
// Connects the blog groups to the commands and views below publishing: the "Blog Group" command,
// the blog-list pane of My Articles and the rename dialog's check of blog group names.
void PvJConnectBlogGroups();
void PvJDisconnectBlogGroups();
