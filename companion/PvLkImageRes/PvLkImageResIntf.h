#pragma once
// The image-resource library: the splash and About pictures, window icons, numbered pictures and
// the pictures of the shared image lists, each handed out as PNG bytes written into the caller's stream.
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class QIODevice;

struct TPvLkGetImageInfoRec {
    QString FileName;           // the picture's file name
    QIODevice* Stream = nullptr; // the caller's stream; the picture's bytes are written into it
};

// One emoticon picture of a group: its two pictures (the article picture and the larger picker
// picture, PNG bytes written into the caller's stream), its id, texts and names.
struct IPvLkIconInfo : IInterface {
    PV_INTERFACE(IPvLkIconInfo, IInterface, "{3C0E58A4-7B21-4F6E-9D3A-51C2E8B47F10}")
    virtual bool GetPictureData(QIODevice* stream) = 0; // 1
    virtual bool GetImageData(QIODevice* stream) = 0;   // 2
    virtual std::int32_t GetId() = 0;                   // 3
    virtual QString GetLabel() = 0;                     // 4
    virtual QStringList GetNames() = 0;                 // 5
    virtual QString GetFileName() = 0;                  // 6
    virtual QString GetShortcut() = 0;                  // 7
    virtual QString GetRemark() = 0;                    // 8
    virtual void ReservedSlot9() = 0;                   // 9
    virtual std::int32_t GetNumber1() = 0;              // 10
    virtual std::int32_t GetNumber2() = 0;              // 11
};
using TPvLkIconGroup = QList<pv::IntfPtr<IPvLkIconInfo>>;

struct IPvLkImageResIntf : IInterface {
    PV_INTERFACE(IPvLkImageResIntf, IInterface, "{FC690CE2-1D5E-46CC-BBCE-BBEED83F20BE}")
    // The emoticon groups (the key is empty: one theme) and one icon of a group by any of its
    // names, compared without regard to case; false with an empty result when there is none.
    virtual bool GetSecondEmoticonGroup(const QString& key, TPvLkIconGroup& group) = 0;                          // 1
    virtual bool GetSecondEmoticonIcon(const QString& key, const QString& name, pv::IntfPtr<IPvLkIconInfo>& icon) = 0; // 2
    virtual bool GetFirstEmoticonGroup(const QString& key, TPvLkIconGroup& group) = 0;                           // 3
    virtual bool GetFirstEmoticonIcon(const QString& key, const QString& name, pv::IntfPtr<IPvLkIconInfo>& icon) = 0;  // 4
    virtual bool GetImageInfo(std::int32_t index, TPvLkGetImageInfoRec& info) = 0; // 5
    virtual bool GetSplashImage(QIODevice* stream) = 0;                         // 6
    virtual void ReservedSlot7() = 0;                                           // 7
    virtual bool GetBrandBitmap(QIODevice* stream) = 0;                         // 8
    virtual bool GetAboutImageLeft(QIODevice* stream) = 0;                      // 9
    virtual bool GetAboutImageRight(QIODevice* stream) = 0;                     // 10
    virtual bool GetBrandImage(QIODevice* stream) = 0;                          // 11
    virtual void ReservedSlot12() = 0;                                          // 12
    virtual bool CopyImage(std::int32_t index, QIODevice* stream) = 0;          // 13
    // Item 0 or 1 of the picture pair of the network task hub.
    virtual bool GetBrandImagePair(std::int32_t item, QIODevice* stream) = 0;   // 14
    // The shared image lists ("16", "32", "12", "50", "appicon24", "appkey", "20"): how many
    // pictures a list holds (0 for an unknown list) and one picture as PNG bytes.
    virtual std::int32_t GetListImageCount(const QString& list) = 0;            // 15
    virtual bool GetListImage(const QString& list, std::int32_t index, QIODevice* stream) = 0; // 16
    virtual std::int32_t GetImageCount() = 0;                                   // 17
    // The picture that marks the intro (read-more) tag in an entry.
    virtual bool GetIntroTagImage(QIODevice*) { return false; }                 // 18
};
