#pragma once
// The image-resource library: the splash and About pictures, window icons, numbered pictures and
// the pictures of the shared image lists, each handed out as PNG bytes written into the caller's stream.
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>

class QIODevice;

struct TPvLkGetImageInfoRec {
    QString FileName;           // the picture's file name
    QIODevice* Stream = nullptr; // the caller's stream; the picture's bytes are written into it
};

struct IPvLkImageResIntf : IInterface {
    PV_INTERFACE(IPvLkImageResIntf, IInterface, "{FC690CE2-1D5E-46CC-BBCE-BBEED83F20BE}")
    virtual std::int32_t GetImageCount() = 0;                                   // 1
    virtual void ReservedSlot2() = 0;                                           // 2
    virtual void ReservedSlot3() = 0;                                           // 3
    virtual void ReservedSlot4() = 0;                                           // 4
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
};
