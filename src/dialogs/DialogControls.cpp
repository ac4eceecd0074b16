// SPDX-License-Identifier: MIT
#include "dialogs/DialogControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogUnits.h"

namespace quorvane {

QLabel* DialogControls::Label(QWidget* parent, const char* name, const char* text, int x, int y,
                              int w, int h) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(DialogUnits::Rect(x, y, w, h));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QLineEdit* DialogControls::Edit(QWidget* parent, const char* name, int id, int x, int y, int w,
                                int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setGeometry(DialogUnits::Rect(x, y, w, h));
    return edit;
}

QLineEdit* DialogControls::ShownField(QWidget* parent, const char* name, int id, int x, int y,
                                      int w, int h) {
    QLineEdit* edit = Edit(parent, name, id, x, y, w, h);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    MakeSeeThrough(edit);
    return edit;
}

QPushButton* DialogControls::Button(QWidget* parent, const char* name, const char* text, int id,
                                    int x, int y, int w, int h) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("controlId", id);
    button->setGeometry(DialogUnits::Rect(x, y, w, h));
    return button;
}

void DialogControls::MakeSeeThrough(QWidget* control) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::black);
    control->setPalette(palette);
}

}  // namespace quorvane
