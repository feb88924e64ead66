/*
 * Turns two stored settings numbers into checked radio buttons and back. The constructor's item
 * order fixes the button ids that the getters and setters translate, so moving an item means
 * changing both mappings of its group. A checked button reports through OnSettingsChanged.
 */
#include "publishing/framVisitorComment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The ids count up from 0 in item order. The list must not be empty, since button 0 is checked
// unconditionally; that happens before the constructor connects its handler, so building raises no
// event.
QButtonGroup* AddGroup(QWidget* owner, QGroupBox*& box, const char* name, const QString& caption, std::initializer_list<const char*> items)
{
    box = new QGroupBox(caption, owner);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int index = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromLatin1(item), box);
        group->addButton(button, index++);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return group;
}

void Select(QButtonGroup* group, int item)
{
    if (QAbstractButton* b = group->button(item))
        b->setChecked(true);
}

} // namespace

TframVisitorComment::TframVisitorComment(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framVisitorComment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    AllowCommentItems = AddGroup(this, cxrbgAllowComment, "cxrbgAllowComment", QStringLiteral("Visitor Comment"),
                                 {"Default server setting", "Allow", "Don't allow (Show old comment)", "Don't allow (Hide old comment)"});
    AllowPingItems = AddGroup(this, cxrbgAllowPing, "cxrbgAllowPing", QStringLiteral("TrackBack Ping"),
                              {"Default server setting", "Allow", "Don't allow"});
    layout->addWidget(cxrbgAllowComment);
    layout->addWidget(cxrbgAllowPing);
    layout->addStretch(1);
    // Setters raise the event too when they move the check mark.
    for (QButtonGroup* group : {AllowCommentItems, AllowPingItems})
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
            // one change unchecks one button and checks another: told once
            if (checked && OnSettingsChanged)
                OnSettingsChanged();
        });
}

std::int8_t TframVisitorComment::GetAllowComments() const
{
    switch (AllowCommentItems->checkedId()) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    default: return -1;
    }
}

// Value 0 checks item 3, which reads back as 0; 255 checks item 0 and reads back as -1.
void TframVisitorComment::SetAllowComments(int value)
{
    Select(AllowCommentItems, value == 0 ? 3 : value == 1 ? 1 : value == 2 ? 2 : 0);
}

std::int8_t TframVisitorComment::GetAllowPings() const
{
    switch (AllowPingItems->checkedId()) {
    case 1: return 1;
    case 2: return 0;
    default: return -1;
    }
}

// Here 2 has no item of its own and selects the server default.
void TframVisitorComment::SetAllowPings(int value)
{
    Select(AllowPingItems, value == 0 ? 2 : value == 1 ? 1 : 0);
}
