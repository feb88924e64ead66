/*
 * Joins a window's command bar and navigation pane to their numbered files in the settings tree.
 * Loading starts from defaults and overlays what is stored; saving writes both files. Without an
 * open tree layoutFile yields an empty path, so loading returns the defaults.
 */
#include "core/PvQjWindowLayout.h"

#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"

#include <QFile>

namespace {

QString layoutFile(int number)
{
    return PvQjFileStorage ? PvQjFileStorage->FilePath(number) : QString();
}

} // namespace

TPvQjNavBarExtraRec PvQjLoadWindowLayout(pv::CommandBar& bar, int barFile, int navBarExtFile, int defaultWidth)
{
    TPvQjNavBarExtraRec pane;
    pane.NavBarWidth = defaultWidth;
    if (const QString file = layoutFile(navBarExtFile); !file.isEmpty() && QFile::exists(file))
        PvQjFileStorage->ReadNavBarExtra(file, pane);
    // A stored width of 0 or less would leave the pane without usable size: with a default of 200,
    // a stored 0 becomes 200.
    if (pane.NavBarWidth <= 0)
        pane.NavBarWidth = defaultWidth;
    if (const QString file = layoutFile(barFile); !file.isEmpty() && QFile::exists(file)) {
        try {
            bar.loadLayout(pv::IniFile(file, pv::IniFile::Mode::Memory));
        } catch (const std::exception&) {
            // A layout file that cannot be read leaves the built-in layout.
        }
    }
    return pane;
}

void PvQjSaveWindowLayout(const pv::CommandBar& bar, int barFile, int navBarExtFile, const TPvQjNavBarExtraRec& pane)
{
    if (!PvQjFileStorage)
        return;
    if (const QString file = layoutFile(barFile); !file.isEmpty()) {
        pv::IniFile ini(file);
        bar.saveLayout(ini);
    }
    if (const QString file = layoutFile(navBarExtFile); !file.isEmpty())
        PvQjFileStorage->WriteNavBarExtra(file, pane);
}
