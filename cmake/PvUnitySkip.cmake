# Sources (paths from the top folder) that compile on their own in a unity build.
set(PV_UNITY_SKIP
  microblog_service/api/
  tests/microblog_service/
  tests/task_hub/BlogRequestMoreTest.cpp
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
  # The hub tests link the verification-code dialog without the publishing forms that would share its batch.
  publishing/frmPvJDlgCaptchaAuthentication.cpp
)
