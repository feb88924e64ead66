#pragma once
// Microblog accounts and providers.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmMicroBlogAccount {
public:
    TdmMicroBlogAccount() = default;
    TdmMicroBlogAccount(const TdmMicroBlogAccount&) = delete;
    TdmMicroBlogAccount& operator=(const TdmMicroBlogAccount&) = delete;
    void LoadAccounts() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmMicroBlogAccount* dmMicroBlogAccount;
