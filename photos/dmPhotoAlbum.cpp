#include "photos/dmPhotoAlbum.h"

TdmPhotoAlbum* dmPhotoAlbum = nullptr;
