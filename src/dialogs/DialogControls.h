// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace quorvane {

class IpAddressEdit;

// Controls of the device dialogs, placed at a rectangle in dialog units and named so that tests
// can find them. Each carries its control number as "controlId".
class DialogControls {
public:
    // A label that wraps at word boundaries.
    static QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                         int h);
    static QLineEdit* Edit(QWidget* parent, const char* name, int id, int x, int y, int w, int h);
    // A read-only edit whose text stands on the window's background inside its border; it takes
    // focus on a click only, so that its text can be selected and copied but Tab passes it by.
    static QLineEdit* ShownField(QWidget* parent, const char* name, int id, int x, int y, int w,
                                 int h);
    // An address entry of the dialogs' one size, 122 by 14.
    static IpAddressEdit* AddressEntry(QWidget* parent, const char* name, int id, int x, int y);
    static QPushButton* Button(QWidget* parent, const char* name, const char* text, int id, int x,
                               int y, int w, int h);
    // Gives a read-only control the see-through look of ShownField.
    static void MakeSeeThrough(QWidget* control);
    // Makes label the control's label: its buddy, and the control's accessible name the label's
    // text without its colon ("Static IP Address").
    static void LabelFor(QLabel* label, QWidget* control);
};

}  // namespace quorvane
