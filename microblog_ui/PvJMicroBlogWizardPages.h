#pragma once
// Pieces the small microblog wizards share.
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

// The progress page: a busy bar standing for the animation (the image library has none), then the
// status line. The caller may add more to the layout; it ends it with its stretch.
QWidget* PvJNewMicroBlogProgressPage(QProgressBar*& busy, QLabel*& status, QVBoxLayout*& layout);
