#pragma once
// Connects the microblog account data to the modules above it once the accounts are loaded: the
// notes' message rows learn each account's service, their online deletions go through the account
// data to the hub, and "Update Message" is on only while an account exists.
void PvJConnectAppMicroBlog();

// Whether "Update Message" is on follows whether a microblog account exists.
void PvJUpdateWriteMicroBlogCommand();
