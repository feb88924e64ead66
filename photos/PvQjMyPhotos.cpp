#include "photos/PvQjMyPhotos.h"

TPvQjMyPhotos* PvQjMyPhotos = nullptr;
