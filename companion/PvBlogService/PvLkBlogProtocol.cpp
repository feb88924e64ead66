/*
 * Picks the protocol object for an endpoint's kind, holds the per-thread verifier slot and matches
 * category names against a blog's list.
 */
#include "companion/PvBlogService/PvLkBlogProtocol.h"

#include "companion/PvBlogService/PvLkBlogAtom.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"

#include <QHash>

std::unique_ptr<TPvLkBlogProtocol> PvLkNewBlogProtocol(const TPvLkBlogEndpointRec& endpoint, TPvRpcCaller& caller,
                                                       const std::atomic<bool>& cancelled)
{
    if (endpoint.ApiKind == PvBlogApi::AtomPub || endpoint.ApiKind == PvBlogApi::GData)
        return std::make_unique<TPvLkBlogAtom>(endpoint, caller, cancelled);
    return std::make_unique<TPvLkBlogXmlRpc>(endpoint, caller, cancelled);
}

// Returns a reference, so a job sets its verifier by assigning to the result; another thread still
// sees its own value, null at first.
TPvLkBlogVerifier*& PvLkThreadVerifier()
{
    thread_local TPvLkBlogVerifier* verifier = nullptr;
    return verifier;
}

QStringList PvLkMatchCategories(const QStringList& wanted, const QStringList& known, QStringList& missing)
{
    // Of known names that differ only in case the last one wins: with News and NEWS known, a
    // wanted news gives NEWS.
    QHash<QString, QString> byLower; // lower-cased name -> name as the blog holds it
    for (const QString& name : known)
        if (!name.isEmpty())
            byLower.insert(name.toLower(), name);
    QStringList result;
    for (const QString& name : wanted) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (byLower.contains(trimmed.toLower()))
            result.append(byLower.value(trimmed.toLower()));
        else
            missing.append(trimmed);
    }
    return result;
}
