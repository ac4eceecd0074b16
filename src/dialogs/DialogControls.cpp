// SPDX-License-Identifier: MIT
#include "dialogs/DialogControls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/TextAccessible.h"

namespace quorvane {

QLabel* DialogControls::Label(QWidget* parent, const char* name, const char* text, int x, int y,
                              int w, int h) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // A glyph may reach left of where its text starts (a "T" does): the label begins a pixel
    // early and keeps that pixel as a margin, so that nothing is cut and the text stays put.
    label->setGeometry(DialogUnits::Rect(x, y, w, h).adjusted(-1, 0, 0, 0));
    label->setContentsMargins(1, 0, 0, 0);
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

IpAddressEdit* DialogControls::AddressEntry(QWidget* parent, const char* name, int id, int x,
                                           int y) {
    auto* edit = new IpAddressEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setGeometry(DialogUnits::Rect(x, y, 122, 14));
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

void DialogControls::LabelFor(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    QString name = label->text();
    if (name.endsWith(u':')) name.chop(1);
    if (auto* address = qobject_cast<IpAddressEdit*>(control)) {
        address->SetAccessibleLabel(name);
        return;
    }
    control->setAccessibleName(name);
    // The open list of a combo box is a control of its own; the box itself is named by its
    // label only by the interface made once it has a name.
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->view()->setAccessibleName(name);
        ForgetAccessible(combo);
    }
}

}  // namespace quorvane
