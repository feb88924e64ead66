#pragma once
// The embeddable photo editor: its form with the picture view, and the full-window viewer it owns.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <future>
#include <memory>
#include <vector>

class QListWidget;
class QMovie;
class QTimer;
class QToolBar;
class QAction;
class TPvLkImageView;

// Black, screen-filling viewer with first/previous/next/last, a slide show and a tool bar that hides
// while the mouse rests.
class TfrmFullWindow : public QWidget {
    Q_OBJECT
public:
    TfrmFullWindow();
    TPvLkImageView* view() const { return m_view; }
    void SetWorkFolder(const QString& folder) { m_workFolder = folder; }
    TPvLkFullWindowNavigate OnNavigate;
    int CurrentIndex = 0;
    // 0 next, 1 previous, 2 first, 3 last.
    void Navigate(int action);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TogglePlay();
    void RevealToolBar();
    void MouseTick();
    void SetPlayPicture(bool playing);
    void FitPicture();

    TPvLkImageView* m_view;
    QToolBar* m_toolBar;
    QAction* m_play;
    QTimer* m_slides;
    QTimer* m_mouse;
    QString m_workFolder;
    QPoint m_lastMouse{-1, -1};
};

class TfrmPhotoEditor : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPhotoEditor(QWidget* parent);
    TPvLkImageView* PhotoView;
    QListWidget* ListBox1;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

class TPvLkPhotoEditor final : public pv::InterfacedObject<IPvLkPhotoEditor> {
public:
    TPvLkPhotoEditor();
    ~TPvLkPhotoEditor() override;

    QWidget* GetWindowHandle() override;
    void CreateView(QWidget* parent) override;
    void SetViewSize(std::int32_t height, std::int32_t width) override;
    void* GetEditorObject() override { return this; }
    void SetZoomFilter(std::int32_t filter) override;
    void LoadFromFile(const QString& fileName) override;
    void LoadFromStream(QIODevice* stream) override;
    void SaveToFile(const QString& folder, const QString& initialName, const QString& title,
                    QString& savedFileName) override;
    void ZoomIn() override;
    void ZoomOut() override;
    void SetZoom(std::int32_t percent) override;
    void RotateRight() override;
    void RotateLeft() override;
    void GetZoomRange(std::int32_t& minZoom, std::int32_t& maxZoom) override;
    bool GetModified() override;
    void GetPictureHash(QString& hash) override;
    bool GetViewOnly() override { return m_viewOnly; }
    void SetViewOnly(bool viewOnly) override;
    void GetPhotoInfo(TPvLkEditorPhotoInfoRec& info) override { info = m_info; }
    void GetOnEditorEvent(TPvLkEditorEvent& handler) override { handler = m_onEditorEvent; }
    void SetOnEditorEvent(const TPvLkEditorEvent& handler) override { m_onEditorEvent = handler; }
    std::uint8_t IsFitToWindow() override;
    void SetFitToWindow(std::uint8_t mode) override;
    void GetOnFullWindowNavigate(TPvLkFullWindowNavigate& handler) override;
    void SetOnFullWindowNavigate(const TPvLkFullWindowNavigate& handler) override;
    void GrayScale() override;
    void Negative() override;
    void Blur() override;
    void AddBorder(std::uint32_t colour, std::int32_t width) override;
    void AddShadow() override;
    void AutoSharpen() override;
    void Clear() override;
    void RemoveRedEyes() override;
    void Undo() override;
    void FlipVertical() override;
    void FlipHorizontal() override;
    void AddWatermark(const QString& text, const QString& fontName, std::int32_t fontSize,
                      std::int32_t position) override;

    // The area of the picture that selection-bound operations work on, in picture pixels; the host sets it
    // through the editor object (the view's mouse only scrolls). Empty: no selection.
    void SetSelection(const QRect& area) { m_selection = area.normalized(); }
    QRect GetSelection() const { return m_selection; }
    // Shows the current picture in the full window, for the host's full-screen command. Inline like the
    // selection: the host reaches this object only through the library's interfaces.
    void ShowFullWindow()
    {
        QWidget* window = FullWindow();
        window->show();
        window->raise();
        window->activateWindow();
    }
    QWidget* FullWindow() const { return m_fullWindow.get(); }
    // The path the last SaveToFile could not write (a cancelled dialog leaves it empty).
    QString FailedSavePath() const { return m_failedSavePath; }

private:
    bool viewReady() const { return m_form != nullptr; }
    // A GIF from a stream is played from a copy in the work folder, one from a file from that file.
    void loadBytes(const QByteArray& bytes, const QString& fileName = {});
    void stopMovie();
    // No change since the load (cheap: the picture is still the loaded one).
    bool unchanged() const;
    QString loadedHash();
    void formBack();
    void applyCursor(bool dragEnded = false);
    void showPicture();
    void applyViewMode();
    void notify();
    double clampZoom(double proposed);
    // Records an undo entry, then replaces the picture.
    void change(const QString& caption, const QImage& picture);
    QImage composed() const;

    QString m_workFolder;
    QPointer<TfrmPhotoEditor> m_form;
    std::unique_ptr<TfrmFullWindow> m_fullWindow;
    QPointer<QWidget> m_parent;
    std::uint8_t m_viewMode = 1;
    bool m_viewOnly = false;
    int m_viewHeight = 0;
    int m_viewWidth = 0;
    int m_minZoom = 100;
    // The picture as loaded (shared with m_picture until a change), its digest once asked, and its
    // bytes when they can be written again unchanged.
    QImage m_loadedPicture;
    QString m_loadedHash;
    QByteArray m_loadedBytes;
    std::future<QString> m_loadedHashing;
    QString m_failedSavePath;
    QImage m_picture;
    QImage m_watermark;
    QPoint m_watermarkAt;
    QRect m_selection;
    TPvLkEditorPhotoInfoRec m_info;
    TPvLkEditorEvent m_onEditorEvent;
    std::vector<std::pair<QString, QImage>> m_undo;
    std::vector<std::pair<QString, QImage>> m_redo;
    std::unique_ptr<QMovie> m_movie;
    QPointer<QObject> m_hostWatcher;
};
