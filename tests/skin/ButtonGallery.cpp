// SPDX-License-Identifier: MIT
// The main window's four buttons, dressed as the main window dresses them, each in one state:
// Scan at rest, Information lit, Configure lit and pressed, Exit disabled.
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>

#include "skin/ButtonDressing.h"
#include "skin/ShadeButton.h"

using namespace quorvane;

namespace {

void Light(QWidget* w) {
    const QPoint p(5, 5);
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog window;
    window.setWindowTitle(QStringLiteral("Button gallery"));
    window.setGeometry(0, 0, 470, 70);
    window.setStyleSheet(QStringLiteral("QDialog { background: rgb(72, 177, 190); }"));

    auto* scan = new ShadeButton(QStringLiteral("Scan"), &window);
    auto* information = new ShadeButton(QStringLiteral("Information"), &window);
    auto* configure = new ShadeButton(QStringLiteral("Configure"), &window);
    auto* exit = new ShadeButton(QStringLiteral("Exit"), &window);
    int x = 15;
    for (ShadeButton* b : {scan, information, configure, exit}) {
        b->setGeometry(x, 22, 100, 26);
        x += 112;
    }
    DressMainButtons(*scan, *information, *configure, *exit);

    window.show();
    window.activateWindow();
    // States need an active window, so they are set once the event loop runs.
    QTimer::singleShot(300, &window, [&] {
        window.activateWindow();
        Light(information);
        Light(configure);
        configure->setDown(true);
        exit->setEnabled(false);
    });
    return app.exec();
}
