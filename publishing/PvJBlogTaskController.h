#pragma once
// The publish controller. Created by the start-up sequence.
#include "foundation/PvLkTypeSubSystem.h"

class TPvJBlogTaskController {
public:
    TPvJBlogTaskController() = default;
    TPvJBlogTaskController(const TPvJBlogTaskController&) = delete;
    TPvJBlogTaskController& operator=(const TPvJBlogTaskController&) = delete;

    // Registers with the network task hub and authenticates with the session token.
    void StartSession(const TPvQjDBAuthenticateToken& token)
    {
        Token = token;
        SessionStarted = true;
    }

    TPvQjDBAuthenticateToken Token;
    bool SessionStarted = false;
};

// Set while the object exists.
extern TPvJBlogTaskController* PvJBlogTaskController;
