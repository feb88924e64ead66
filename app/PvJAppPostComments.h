#pragma once
// Gives My Articles the visitor-comment cards of a blog, which publishing makes.
void PvJConnectPostComments();
void PvJDisconnectPostComments();
