#pragma once
// Offers to set up the community account where something needs one (sharing, adding a blog account).
#include <functional>

class QWidget;

// The question itself: true on Yes.
bool AskCommunityAccountQuestion(QWidget* owner);

// Asks whether the community account is to be set up now; on Yes runs the set-up (the program fills
// the runner with its community-account form; without one the user is told why). True when the
// set-up ended with the account saved.
bool AskSetUpCommunityAccount(QWidget* owner);

// The community-account set-up: 1 when the account was saved.
std::function<int(QWidget* owner)>& CommunityAccountSetupRunner();
