// The baseline of the window's start-up benchmark: a bare Qt 6 Widgets
// window with one button, built the same way as the program.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(519, 107);
    QPushButton button(QStringLiteral("Convert"), &window);
    button.setGeometry(160, 80, 201, 25);
    window.show();
    return application.exec();
}
