#pragma once
// Connects the user's own article categories to the screens below publishing that name them: the
// rename dialog's duplicate test for categories (kind 2).
void PvJConnectArticleCategories();
void PvJDisconnectArticleCategories();
