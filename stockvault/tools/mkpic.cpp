// Writes the background picture of the main window's inner area.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char **argv)
{
    // Exactly one argument, the JPEG's path, is needed; any other count returns 2 before Qt
    // starts.
    if (argc != 2)
        return 2;
    // Set before QGuiApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 600);
    gradient.setColorAt(0, QColor(214, 226, 240));
    gradient.setColorAt(1, QColor(150, 176, 206));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "JPG") ? 0 : 1;
}
