#pragma once
#include <QString>

struct TPvLkMicroBlogPostRec;

// Connects the microblog account data to the modules above it once the accounts are loaded: the
// notes' message rows learn each account's service, their online deletions go through the account
// data to the hub, "Update Message" is on only while an account exists, and the account wizard saves
// its share message as a note through the notes module.
void PvJConnectAppMicroBlog();
// Clears the hooks that outlive the objects (the account wizard's note saving).
void PvJDisconnectAppMicroBlog();

// Whether "Update Message" is on follows whether a microblog account exists.
void PvJUpdateWriteMicroBlogCommand();

// The notes' request to delete a published message: handed to the hub through the account data,
// online only when the account's own user sent it. False with the reason when no account takes it.
bool PvJRequestDeleteMicroBlogStatus(const TPvLkMicroBlogPostRec& post, bool archiveOnly, bool keepNote, QString& error);
