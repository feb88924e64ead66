/*
 * Draws the caption of a navigation pane's header and keeps a process-wide table from view number
 * to painter factory. The text passes from HeaderText through eliding against HeaderTextRect to
 * one painter call, all worked out from the info passed in, so the painter holds no state of its
 * own. One mutex guards the table, and a static object enters this painter at start-up and takes
 * it out at exit.
 */
#include "core/controls/PvdxNavBarSkinNavPanePainter.h"

#include "platform/Format.h"

#include <QObject>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <mutex>

QString PvRemoveAccelChars(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    // A marker before an ordinary character matches no branch and is simply dropped: "R&&D
    // &Sales&" becomes "R&D Sales_".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
        } else if (i + 1 == caption.size()) {
            out += QLatin1Char('_');
        } else if (caption.at(i + 1) == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

const QString& TPvdxNavBarSkinNavPanePainter::ViewName()
{
    static const QString name = QStringLiteral("PvdxNavBarSkinNavPaneView");
    return name;
}

QString TPvdxNavBarSkinNavPanePainter::HeaderText(const TPvdxNavPaneHeaderInfo& info)
{
    if (!info.HasActiveGroup)
        return {};
    return pv::Format(QObject::tr("View By: %s"), PvRemoveAccelChars(info.ActiveGroupCaption));
}

QRect TPvdxNavBarSkinNavPanePainter::HeaderTextRect(const TPvdxNavPaneHeaderInfo& info)
{
    return info.HeaderRect.marginsRemoved(info.HeaderMargins).adjusted(info.HeaderImageWidth, 0, 0, 0);
}

QString TPvdxNavBarSkinNavPanePainter::DisplayedText(const TPvdxNavPaneHeaderInfo& info)
{
    const QRect r = HeaderTextRect(info);
    // Margins and image can exceed a narrow header and give a negative width; it is then taken as
    // 0.
    return QFontMetrics(info.Font).elidedText(HeaderText(info), Qt::ElideRight, qMax(0, r.width()));
}

void TPvdxNavBarSkinNavPanePainter::DrawHeaderText(QPainter& painter, const TPvdxNavPaneHeaderInfo& info) const
{
    const QString text = DisplayedText(info);
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(info.Font);
    painter.setPen(info.Color);
    // No mnemonic flag: an '&' left in the text is drawn as it stands.
    painter.drawText(HeaderTextRect(info), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

namespace {

struct ViewEntry {
    QString name;
    PvdxNavBarViews::PainterFactory factory;
};

struct ViewRegistry {
    std::mutex lock;
    QMap<int, ViewEntry> views;
};

ViewRegistry& registry()
{
    // Built on the first call, so registration during static start-up finds it ready. It is
    // complete before navPaneViewRegistration is, hence destroyed after it, and the destructor
    // there can still unregister.
    static ViewRegistry r;
    return r;
}

// Registered while the program runs, as soon as the controls are linked in.
struct NavPaneViewRegistration {
    NavPaneViewRegistration()
    {
        PvdxNavBarViews::Register(TPvdxNavBarSkinNavPanePainter::ViewId, TPvdxNavBarSkinNavPanePainter::ViewName(),
                                  [] { return std::make_unique<TPvdxNavBarSkinNavPanePainter>(); });
    }
    ~NavPaneViewRegistration() { PvdxNavBarViews::Unregister(TPvdxNavBarSkinNavPanePainter::ViewId); }
};
const NavPaneViewRegistration navPaneViewRegistration;

} // namespace

namespace PvdxNavBarViews {

void Register(int id, const QString& name, PainterFactory factory)
{
    std::lock_guard lk(registry().lock);
    // A second registration under the same number replaces the first.
    registry().views.insert(id, ViewEntry{name, std::move(factory)});
}

void Unregister(int id)
{
    std::lock_guard lk(registry().lock);
    registry().views.remove(id);
}

bool IsRegistered(int id)
{
    std::lock_guard lk(registry().lock);
    return registry().views.contains(id);
}

QString Name(int id)
{
    std::lock_guard lk(registry().lock);
    // An unknown number gives an empty name.
    return registry().views.value(id).name;
}

std::unique_ptr<TPvdxNavBarPainter> CreatePainter(int id)
{
    PainterFactory factory;
    {
        std::lock_guard lk(registry().lock);
        const auto it = registry().views.constFind(id);
        if (it == registry().views.constEnd())
            return nullptr;
        // The factory is copied under the lock and run after it is released, because a factory
        // that used this registry would otherwise block on the non-recursive mutex.
        factory = it->factory;
    }
    return factory ? factory() : nullptr;
}

} // namespace PvdxNavBarViews
