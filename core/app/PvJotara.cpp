/*
 * Opens the main window, titled and labelled with the program's name, and runs Qt's event loop
 * until it ends.
 */
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PvJotara"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("PvJotara"));
    window.setCentralWidget(new QLabel(QStringLiteral("PvJotara"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
