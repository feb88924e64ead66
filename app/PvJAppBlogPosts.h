#pragma once
// Gives My Articles the post and page lists of a blog, which publishing makes.
void PvJConnectBlogPosts();
void PvJDisconnectBlogPosts();
