/*
 * Fills a combo box with upload storages and writes the chosen one back through dmPhotoAlbum. The
 * private addTarget keeps m_targets and the box's rows in step, so a row number is enough to find
 * the full record. The Options dialog reaches the frame through the callbacks of OptionPage.
 * LoadOptions has to run before SaveOptions, because an unfilled box yields a blank record to
 * store.
 */
#include "photos/framPictureUploadOptions.h"

#include "photos/dmPhotoAlbum.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

TframPictureUploadOptions::TframPictureUploadOptions(QWidget* Owner) : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framPictureUploadOptions"));
    setWindowTitle(tr("Picture Upload"));
    auto* root = new QVBoxLayout(this);
    lblDefaultStorage = new QLabel(tr("Default picture upload storage:"), this);
    cxcbDefaultStorage = new QComboBox(this);
    cxcbDefaultStorage->setObjectName(QStringLiteral("cxcbDefaultStorage"));
    lblDefaultStorage->setBuddy(cxcbDefaultStorage);
    lblHint = new QLabel(tr("Photos in a shared entry are uploaded to this storage when the blog has no storage of its own."), this);
    lblHint->setWordWrap(true);
    root->addWidget(lblDefaultStorage);
    root->addWidget(cxcbDefaultStorage);
    root->addWidget(lblHint);
    root->addStretch(1);
}

void TframPictureUploadOptions::addTarget(const TPvLkSelectedAlbumRec& target)
{
    m_targets.append(target);
    cxcbDefaultStorage->addItem(target.Name);
}

void TframPictureUploadOptions::LoadOptions()
{
    cxcbDefaultStorage->clear();
    // Cleared together with the box, or row numbers would point at records of the previous load.
    m_targets.clear();
    addTarget({0, tr("(None)"), 0});
    addTarget({kBlogServerStorageId, tr("Blog server storage"), kBlogServerStorageKind});
    TPvLkSelectedAlbumRec current;
    if (dmPhotoAlbum)
        dmPhotoAlbum->GetDefaultUploadAlbum(current);
    int row = 0;
    for (int i = 0; i < m_targets.size(); ++i) {
        // Id and kind must both match: id 11 with another kind is not the blog server's row and
        // gets a row of its own below.
        if (m_targets[i].Id == current.Id && m_targets[i].Type == current.Type)
            row = i;
    }
    // A storage set elsewhere (a web album) stays offered, so that OK does not drop it.
    if (current.Id != 0 && row == 0) {
        addTarget(current);
        row = int(m_targets.size()) - 1;
    }
    cxcbDefaultStorage->setCurrentIndex(row);
}

TPvLkSelectedAlbumRec TframPictureUploadOptions::ChosenTarget() const
{
    const int row = cxcbDefaultStorage->currentIndex();
    // An empty box has the current index -1, which the range test turns into a blank record.
    return row >= 0 && row < m_targets.size() ? m_targets[row] : TPvLkSelectedAlbumRec{};
}

void TframPictureUploadOptions::SaveOptions()
{
    if (dmPhotoAlbum)
        dmPhotoAlbum->SetDefaultUploadAlbum(ChosenTarget());
}

TPvJOptionPageDef TframPictureUploadOptions::OptionPage()
{
    TPvJOptionPageDef def;
    def.PageId = kPageId;
    def.Create = [](TfrmPvQjOptions&, QWidget* page) -> QWidget* { return new TframPictureUploadOptions(page); };
    // The cast relies on getting back the widget that Create returned.
    def.Load = [](QWidget* frame) { static_cast<TframPictureUploadOptions*>(frame)->LoadOptions(); };
    def.Save = [](QWidget* frame) {
        static_cast<TframPictureUploadOptions*>(frame)->SaveOptions();
        return true;
    };
    return def;
}
