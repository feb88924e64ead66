#pragma once
// Items selected in an article: the picture item keeps a copy of one picture, works out its preset
// display sizes from the options, sets its size and alignment attributes and reports changes.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "platform/Interfaces.h"

#include <QList>
#include <cstdint>
#include <functional>

struct TPvQjPictureSizeRec {
    std::int32_t Height = 0;
    std::int32_t HeightPercent = 0;
    std::int32_t Width = 0;
    std::int32_t WidthPercent = 0;
};

// The options that limit the preset sizes, small to large, with the values they have until set.
struct TPvQjPresetSizeOption {
    const char* HeightCode;
    int HeightDefault;
    const char* WidthCode;
    int WidthDefault;
};
inline constexpr TPvQjPresetSizeOption PvQjPresetSizeOptions[3] = {
    {"SHeight", 240, "SWidth", 240}, {"MHeight", 480, "MWidth", 640}, {"LHeight", 768, "LWidth", 1024}};

// Kind: 0 small, 1 medium, 2 large, 3 original.
struct TPvQjPresetSizeInfoRec {
    std::uint8_t Kind = 0;
    TPvQjPictureSizeRec Size;
};
using TPvQjPresetSizeInfoArray = QList<TPvQjPresetSizeInfoRec>;

struct IPvQjArticleTaskItem;
using TPvQjArticleTaskItemEvent = std::function<void(IPvQjArticleTaskItem* item)>;

struct IPvQjArticleTaskItem : IInterface {
    PV_INTERFACE(IPvQjArticleTaskItem, IInterface, "{F1FC991B-3012-498D-B966-EA3D3BF9E93E}")
    virtual void NotifyChanged() = 0;
    virtual void Notify() = 0;
    virtual std::uint8_t GetItemKind() = 0;
    virtual TPvQjArticleTaskItemEvent GetOnChanged() = 0;
    virtual void SetOnChanged(TPvQjArticleTaskItemEvent event) = 0;
    virtual TPvQjArticleTaskItemEvent GetOnNotify() = 0;
    virtual void SetOnNotify(TPvQjArticleTaskItemEvent event) = 0;
};

struct IPvQjArticleTaskGraphicItem : IPvQjArticleTaskItem {
    PV_INTERFACE(IPvQjArticleTaskGraphicItem, IPvQjArticleTaskItem, "{F512D9C4-9FB6-4920-855D-898026BB37AC}")
};

struct IPvQjArticleTaskPictureItem : IPvQjArticleTaskGraphicItem {
    PV_INTERFACE(IPvQjArticleTaskPictureItem, IPvQjArticleTaskGraphicItem, "{2160DFE8-5AEB-46D4-9D9E-88186F02FDAE}")
    virtual void SetSizeKind(std::uint8_t kind) = 0;
    // 1 empties every align value; 2 left, 3 right, anything else an empty align value.
    virtual void SetAlignment(std::uint8_t alignment) = 0;
    virtual void GetPicture(TPvQjArticlePictureRec& picture) = 0;
    virtual void SetPicture(const TPvQjArticlePictureRec& picture) = 0;
    virtual void GetPresetSizes(TPvQjPresetSizeInfoArray& sizes) = 0;
    // 1 no align attribute or "bottom", 2 left, 3 right, 0 any other value.
    virtual std::uint8_t GetAlignment() = 0;
    // The preset whose size equals the picture's; 255 when none.
    virtual std::uint8_t GetSizeKind() = 0;
};

template <class Intf>
class TPvQjArticleTaskItemBase : public pv::InterfacedObject<Intf> {
public:
    void NotifyChanged() override
    {
        if (FOnChanged)
            FOnChanged(this);
    }
    void Notify() override
    {
        if (FOnNotify)
            FOnNotify(this);
    }
    TPvQjArticleTaskItemEvent GetOnChanged() override { return FOnChanged; }
    void SetOnChanged(TPvQjArticleTaskItemEvent event) override { FOnChanged = std::move(event); }
    TPvQjArticleTaskItemEvent GetOnNotify() override { return FOnNotify; }
    void SetOnNotify(TPvQjArticleTaskItemEvent event) override { FOnNotify = std::move(event); }

private:
    TPvQjArticleTaskItemEvent FOnChanged;
    TPvQjArticleTaskItemEvent FOnNotify;
};

class TPvQjArticleTaskPictureItem : public TPvQjArticleTaskItemBase<IPvQjArticleTaskPictureItem> {
public:
    // Copies the picture; takes the options store of the database task (none reads every option as
    // its default).
    TPvQjArticleTaskPictureItem(const TPvQjArticlePictureRec& picture, IPvQjDBTask* dbTask);
    ~TPvQjArticleTaskPictureItem() override;

    std::uint8_t GetItemKind() override { return 2; }
    void SetSizeKind(std::uint8_t kind) override;
    void SetAlignment(std::uint8_t alignment) override;
    void GetPicture(TPvQjArticlePictureRec& picture) override { picture = FPicture; }
    void SetPicture(const TPvQjArticlePictureRec& picture) override { FPicture = picture; }
    void GetPresetSizes(TPvQjPresetSizeInfoArray& sizes) override;
    std::uint8_t GetAlignment() override;
    std::uint8_t GetSizeKind() override;

    // Kind 255 takes height and width as given, 3 the original size, others fit the kind's limits.
    void SetSize(std::uint8_t kind, int height, int width);
    // The size a newly inserted picture gets from the default-size options.
    void ApplyDefaultSize();

    // Fits the original into the limits, keeping its proportions (halves round to even).
    static TPvQjPictureSizeRec FitSize(int heightLimit, int widthLimit, int originalWidth, int originalHeight);

private:
    int Option(const QString& code, int defaultValue);
    void KindLimits(std::uint8_t kind, int& height, int& width);
    void BuildPresetSizes();

    pv::IntfPtr<IPvQjDBTaskOptions> FOptions;
    TPvQjArticlePictureRec FPicture;
    TPvQjPresetSizeInfoArray FPresetSizes;
};

// The attributes a picture keeps after its dialog: one with a value other than empty or "0" stays;
// an empty or "0" one stays only when the list before the dialog had one of that name. Order kept.
TPvQjHTMLPropertiesArray PvQjCleanPictureAttributes(const TPvQjHTMLPropertiesArray& before,
                                                    const TPvQjHTMLPropertiesArray& after);

// Rounds to the nearest whole number, halves to the even neighbour.
int PvRoundHalfEven(double value);
