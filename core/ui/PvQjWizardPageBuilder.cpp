/*
 * Assembles wizard pages from code. A caller asks for a page, gets its vertical layout and hands
 * that layout to the other methods, which append a widget and find its parent through the layout.
 * Object names are set so that widgets can be looked up later. Pages have to be built in rising
 * index order, since a page is added behind those the wizard already has.
 */
#include "core/ui/PvQjWizardPageBuilder.h"

#include "core/ui/PvSkinController.h"
#include "core/ui/frmPvQjWizard.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

QVBoxLayout* TPvQjWizardPageBuilder::page(const char* name, int expected)
{
    // With 2 pages present and 4 expected, this adds cxtsUnused2 and cxtsUnused3, and the real
    // page then lands at index 4. The loop relies on AddPage raising the count.
    while (m_wizard.cxpcWizardPage->count() < expected) {
        auto* unused = new QWidget();
        unused->setObjectName(QStringLiteral("cxtsUnused%1").arg(m_wizard.cxpcWizardPage->count()));
        m_wizard.AddPage(unused);
    }
    auto* p = new QWidget();
    p->setObjectName(QString::fromLatin1(name));
    pv::setWidgetTag(p, 1);
    const int index = m_wizard.AddPage(p);
    Q_ASSERT(index == expected);
    Q_UNUSED(index)
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(24, 16, 24, 8);
    return l;
}

QWidget* TPvQjWizardPageBuilder::pageWidget(QVBoxLayout* l)
{
    return l->parentWidget();
}

QLabel* TPvQjWizardPageBuilder::text(QVBoxLayout* l, const QString& s, const char* name)
{
    auto* label = new QLabel(s, pageWidget(l));
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    l->addWidget(label);
    return label;
}

QLabel* TPvQjWizardPageBuilder::link(QVBoxLayout* l, const QString& s, const char* name)
{
    auto* label = text(l, s, name);
    m_wizard.SetLinkFont(label);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QRadioButton* TPvQjWizardPageBuilder::choice(QVBoxLayout* l, const QString& caption, const char* name, const QString& description,
                                             QLabel** descLabel)
{
    // Choices on one page share the page as parent, which is what makes Qt treat them as one
    // exclusive group.
    auto* rb = new QRadioButton(caption, pageWidget(l));
    rb->setObjectName(QString::fromLatin1(name));
    m_wizard.SetBoldFont(rb);
    m_wizard.NextOnDoubleClick(rb);
    l->addWidget(rb);
    // Without a description descLabel is not written, so the caller should set its pointer
    // beforehand.
    if (!description.isEmpty()) {
        auto* d = new QLabel(description, pageWidget(l));
        d->setObjectName(QStringLiteral("%1Desc").arg(QString::fromLatin1(name)));
        d->setWordWrap(true);
        d->setIndent(20);
        l->addWidget(d);
        if (descLabel)
            *descLabel = d;
    }
    l->addSpacing(6);
    return rb;
}

QFormLayout* TPvQjWizardPageBuilder::form(QVBoxLayout* l)
{
    // The form layout gets a widget of its own, which edit() later finds through parentWidget()
    // and uses as parent for its fields.
    auto* box = new QWidget(pageWidget(l));
    auto* f = new QFormLayout(box);
    f->setContentsMargins(0, 0, 0, 0);
    l->addWidget(box);
    return f;
}

QLineEdit* TPvQjWizardPageBuilder::edit(QFormLayout* f, const QString& caption, const char* name, int maxLength, bool masked)
{
    auto* e = new QLineEdit(f->parentWidget());
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    f->addRow(caption, e);
    return e;
}

QPushButton* TPvQjWizardPageBuilder::buttonRow(QVBoxLayout* l, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, pageWidget(l));
    b->setObjectName(QString::fromLatin1(name));
    // The stretch takes the spare width and so pushes the button to the right.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(b);
    l->addLayout(row);
    return b;
}

QProgressBar* TPvQjWizardPageBuilder::busyBar(QVBoxLayout* l, const char* name)
{
    auto* bar = new QProgressBar(pageWidget(l));
    bar->setObjectName(QString::fromLatin1(name));
    // An empty range from 0 to 0 makes Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 12);
    l->addWidget(bar, 0, Qt::AlignHCenter);
    return bar;
}
