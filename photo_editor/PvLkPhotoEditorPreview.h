/*
 * A form holding one picture view, and the interface object that places it in a host and feeds it
 * pictures from files or streams.
 */
#pragma once
// One picture fitted into a host control, for the insert-picture wizard.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include <QPointer>
#include <QWidget>

class TPvLkImageView;

class TfrmPhotoPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPhotoPreview(QWidget* parent);
    TPvLkImageView* ImageEnView;
    // Size the form returns to whenever the view reports a change.
    int BoxHeight = 0;
    int BoxWidth = 0;
};

class TPvLkPhotoEditorPreviewClass final : public pv::InterfacedObject<IPvLkPhotoEditorPreview> {
public:
    ~TPvLkPhotoEditorPreviewClass() override;
    void ShowInWindow(QWidget* host) override;
    void PreviewFile(const QString& fileName) override;
    void PreviewStream(QIODevice* stream) override;
    void Clear() override;

private:
    void applyHostSize(int height, int width);
    void show(const QImage& picture);

    QPointer<QWidget> m_host;
    QPointer<TfrmPhotoPreview> m_form;
    QPointer<QObject> m_watcher;
    // Set once by ShowInWindow and not reset, so later calls with another host are ignored.
    bool m_shown = false;
    int m_boxHeight = 0;
    int m_boxWidth = 0;
};
