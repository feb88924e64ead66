#pragma once
// The rename dialog: asks for a new or changed name of a collection, category, tag, album, media
// group or blog group and refuses blanks and duplicates.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

class TfrmPvJDlgRename : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgRename(QWidget* parent = nullptr);

    // 1 after OK (then NewName holds the text as typed), 2 after Cancel.
    int Execute(const QString& Caption, const QString& Label, std::int64_t ParentId, int Kind, const QString& ThingName,
                const QString& InitialText);

    // Whether a name of the kind is taken under the parent, and the refusal message; the kinds of
    // other subsystems (2 categories, 5 albums, 6 media groups, 7 blog groups) are set by them.
    struct DuplicateTest {
        std::function<bool(std::int64_t ParentId, const QString& Name)> Exists;
        QString Message;
    };
    static void SetDuplicateTest(int Kind, DuplicateTest Test);

    QString NewName;
    int Kind = 0;
    std::int64_t ParentId = 0;
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QCheckBox* chkDefaultProfile = nullptr;

private:
    void acceptName();
    QString m_thingName;
};
