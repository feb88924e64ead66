/*
 * Stores one process-wide factory and calls it for each new host.
 */
#include "core/PvJEditorPluginHost.h"

namespace {

TPvJEditorPluginHostFactory& editorPluginHostFactory()
{
    // Created on first use, so registration works even during static initialisation.
    static TPvJEditorPluginHostFactory factory;
    return factory;
}

} // namespace

void PvJSetEditorPluginHostFactory(TPvJEditorPluginHostFactory factory)
{
    editorPluginHostFactory() = std::move(factory);
}

std::unique_ptr<IPvJEditorPluginHost> PvJNewEditorPluginHost()
{
    return editorPluginHostFactory() ? editorPluginHostFactory()() : nullptr;
}
