#pragma once
// The suite's start-up splash: a borderless window with the splash picture,
// centred, closed by its two-second timer.
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace portico {

// The splash picture, 480 x 323 pixels, drawn by the program itself.
QImage splashPicture();

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    QLabel *Image1 = nullptr;
    QTimer *Timer1 = nullptr;
};

} // namespace portico
