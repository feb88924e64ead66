#pragma once
// Web-engine helpers shared by the browsers and the editing view.
#include <QString>

class QWebEnginePage;
class QWebEngineProfile;

namespace pvhtml {

// Runs script in world and waits for its answer as text; empty when it fails or never answers.
QString RunAndWait(QWebEnginePage* page, const QString& script, unsigned world);
// The qwebchannel.js client and a line that publishes the program's object as window.<name>, for the
// program's own script world.
QString ChannelClientScript(const QString& name);
// A new profile of the application that keeps nothing on disk and allows no plug-ins, no windows opened by
// script and no remote addresses from local pages; callers add what their pages need.
QWebEngineProfile* NewPrivateProfile();
// text as a script string literal.
QString JsonString(const QString& text);

} // namespace pvhtml
