// Build tool: writes the article pictures of the emoticons, the artwork scaled to 24 pixels.
// Arguments: the output folder, then the artwork files.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QImage image(source);
        if (image.isNull())
            return 1;
        const QImage small = image.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!small.save(out + QStringLiteral("/") + QFileInfo(source).completeBaseName() + QStringLiteral(".24.png"), "PNG"))
            return 1;
    }
    return 0;
}
