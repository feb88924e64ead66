#pragma once
// The picture strip of the about box: the image library's two about pictures, one at each edge, on
// white.
#include <QFrame>

class QLabel;

class TframAboutImageForPvLk : public QFrame {
    Q_OBJECT
public:
    explicit TframAboutImageForPvLk(QWidget* Owner = nullptr);

    bool HasPictures() const;

    QLabel* imgLeft = nullptr;
    QLabel* imgRight = nullptr;
};
