/*
 * Shows one emoticon set at a time in an image grid and reports a click as the set number plus the
 * picture id. The constructor fixes the layout and the grid's callbacks; SetEmoticons then
 * supplies a set and can be called again to replace it. Pictures are fetched from the grid by id,
 * both for the preview and for LoadEmoticonImage.
 */
#include "editor_window/framEmoticonGrid.h"

#include "editor_window/framSymbols.h"
#include "platform/ColorsGui.h"

#include <QBuffer>

TframEmoticonGrid::TframEmoticonGrid(QWidget* owner) : QWidget(owner)
{
    m_grid = new TPvImageGridView(this);
    m_grid->SetCellWidth(20);
    m_grid->SetCellHeight(20);
    m_grid->SetCellDistance(8);
    m_grid->SetSelectorBorderDistance(3);
    m_grid->SetHorzImageType(TPvImageGridViewHorzImageType::forHorzImageCount);
    m_grid->SetHorzImageCount(8);
    m_grid->SetAutoSize(true);
    m_grid->SetShowPreview(true);
    m_grid->SetPreviewDelayInterval(200);
    m_grid->SetAddType(TPvImageGridViewAddType::addStreamArray);
    m_grid->SetCellBorderColor(pv::toQColor(kPickerCellFrameColour));
    m_grid->SetSelectedBorderColor(pv::toQColor(kPickerHighlightColour));
    // The preview shows the emoticon's own picture rather than the cell's small copy.
    m_grid->OnPreviewImageRequest = [this](std::int32_t id, QByteArray& preview) {
        QByteArray kept;
        QBuffer out(&kept);
        out.open(QIODevice::WriteOnly);
        m_grid->LoadImageFromID(id, &out);
        // If nothing was written for the id, preview stays as the grid passed it in.
        if (!kept.isEmpty())
            preview = kept;
    };
    m_grid->OnCellClick = [this](std::int32_t id) {
        m_grid->HideSelectionFrame();
        if (OnSymbolClick)
            OnSymbolClick(this, m_kind, id);
    };
    m_grid->move(0, 0);
}

void TframEmoticonGrid::SetEmoticons(std::uint8_t Kind, const TPvIGVImagesArray& Images)
{
    m_kind = Kind;
    m_grid->SetImages(Images);
    m_grid->move(0, 0);
    // This copies the grid's size at this moment, so it must follow SetImages.
    setFixedSize(m_grid->size());
}

void TframEmoticonGrid::LoadEmoticonImage(std::int32_t Id, QIODevice* Stream)
{
    m_grid->LoadImageFromID(Id, Stream);
}
