// SPDX-License-Identifier: MIT
#include <QApplication>

#include "CEnetApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return quorvane::CEnetApp().Run(QApplication::arguments());
}
