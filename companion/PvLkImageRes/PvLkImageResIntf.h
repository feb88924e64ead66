#pragma once
// The image-resource library: the splash and About pictures, window icons and numbered pictures,
// each handed out as PNG bytes written into the caller's stream.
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
    virtual void ReservedSlot8() = 0;                                           // 8
    virtual bool GetAboutImageLeft(QIODevice* stream) = 0;                      // 9
    virtual bool GetAboutImageRight(QIODevice* stream) = 0;                     // 10
    virtual void ReservedSlot11() = 0;                                          // 11
    virtual void ReservedSlot12() = 0;                                          // 12
    virtual bool CopyImage(std::int32_t index, QIODevice* stream) = 0;          // 13
};
