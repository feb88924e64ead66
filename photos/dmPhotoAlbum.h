#pragma once
// Local albums, upload targets and web albums.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmPhotoAlbum {
public:
    TdmPhotoAlbum() = default;
    TdmPhotoAlbum(const TdmPhotoAlbum&) = delete;
    TdmPhotoAlbum& operator=(const TdmPhotoAlbum&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmPhotoAlbum* dmPhotoAlbum;
