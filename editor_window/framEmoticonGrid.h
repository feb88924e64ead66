#pragma once
// The emoticon picker of one emoticon set: an image grid of the set's pictures.
#include "editor/PvImageGridView.h"

#include <QWidget>
#include <cstdint>
#include <functional>

class QIODevice;

class TframEmoticonGrid : public QWidget {
    Q_OBJECT
public:
    explicit TframEmoticonGrid(QWidget* owner = nullptr);

    // Keeps the set number, shows the images and takes the grid's size.
    void SetEmoticons(std::uint8_t Kind, const TPvIGVImagesArray& Images);
    // The kept picture of the emoticon with the id, written into Stream.
    void LoadEmoticonImage(std::int32_t Id, QIODevice* Stream);

    std::uint8_t Kind() const { return m_kind; }
    TPvImageGridView* Grid() const { return m_grid; }
    // After the grid's preview is hidden: the frame, its set number and the picture's id.
    std::function<void(TframEmoticonGrid* Sender, std::uint8_t Kind, std::int32_t ImageId)> OnSymbolClick;

private:
    TPvImageGridView* m_grid = nullptr;
    std::uint8_t m_kind = 0;
};
