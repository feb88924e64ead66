#include "core/controls/PvcxProgressBar.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>

TPvcxProgressBar::TPvcxProgressBar(QWidget* parent) : QProgressBar(parent)
{
    // A style of our own: a form's style sheet wraps the widget's style, never this one.
    m_nativeStyle = QStyleFactory::create(QApplication::style()->name());
}

TPvcxProgressBar::~TPvcxProgressBar()
{
    delete m_nativeStyle;
}

QStyle* TPvcxProgressBar::NativeStyle() const
{
    return m_nativeStyle ? m_nativeStyle : QApplication::style();
}

void TPvcxProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.palette = QApplication::palette(this);
    NativeStyle()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}
