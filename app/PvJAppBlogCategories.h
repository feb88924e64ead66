#pragma once
// What the blog categories reach of the program: the accounts' icons and My Articles' category page.

void PvJConnectBlogCategories();
void PvJDisconnectBlogCategories();
