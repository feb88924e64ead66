# Sources (paths from the top folder) that compile on their own in a unity build.
set(PV_UNITY_SKIP
  microblog_service/api/
  tests/microblog_service/
  companion/PvQjDBTask/PvQjDBTask.cpp
  companion/PvQjDBTask/PvQjDBTaskArticleStore.cpp
  core/PvJBackupRestore.cpp
  editor/PvQjHTMLWriter.cpp
  editor/PvQjRVEditor.cpp
  editor/frmPvJDlgImageSizeSetup.cpp
  editor/frmPvJDlgPictureProperties.cpp
  photo_editor/PvLkGraphics.cpp
  photo_editor/PvLkThumbnailViewer.cpp
  photo_service/clients/PvJYupooApi.cpp
  photo_service/clients/PvLkPhotoApi.cpp
  photo_service/clients/PvLkPicasaAlbumApi.cpp
  photo_service/clients/PvPhotoReplyXml.cpp
)
