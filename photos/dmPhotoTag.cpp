#include "photos/dmPhotoTag.h"

TdmPhotoTag* dmPhotoTag = nullptr;
