// SPDX-License-Identifier: MIT
#include "dialogs/IpAddressEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include "dialogs/TextAccessible.h"

namespace quorvane {

namespace {

// 0-255 without leading zeros, or nothing; a keystroke that leaves anything else is refused.
const QRegularExpression OCTET(
    QStringLiteral("^(|0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])$"));

}  // namespace

// Builds one row of field, dot, field, up to the fourth field. The fields have no frame of their
// own, and the layout's margins leave room for the one that paintEvent draws around them all.
IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    layout->setContentsMargins(frame + 1, frame, frame + 1, frame);
    layout->setSpacing(0);
    auto* validator = new QRegularExpressionValidator(OCTET, this);
    for (int i = 0; i < FIELDS; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("field%1").arg(i + 1));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(validator);
        field->setPlaceholderText(QStringLiteral("0"));
        // Lets eventFilter see a field's keys and focus changes before the field does.
        field->installEventFilter(this);
        // textEdited is sent for the user's edits only, so SetAddress and Clear do not lead to
        // AddressEdited.
        connect(field, &QLineEdit::textEdited, this, [this, i] { OnFieldEdited(i); });
        m_fields[i] = field;
        layout->addWidget(field, 1);
        if (i + 1 < FIELDS) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            m_dots[i] = dot;
            layout->addWidget(dot, 0);
        }
    }
    // Focus given to the entry lands in the first field, until FocusAsOne removes this proxy.
    setFocusProxy(m_fields[0]);
    SetTabStop(true);
}

// Tab reaches the entry through its first field only; the other fields take a click.
void IpAddressEdit::SetTabStop(bool enabled) {
    const Qt::FocusPolicy entry = enabled ? Qt::StrongFocus : Qt::ClickFocus;
    setFocusPolicy(entry);
    m_fields[0]->setFocusPolicy(entry);
    for (int i = 1; i < FIELDS; ++i) m_fields[i]->setFocusPolicy(Qt::ClickFocus);
}

// The proxy has to go, or focus given to the entry would still end up in its first field. The
// fields remain clickable, so that their numbers can be selected.
void IpAddressEdit::FocusAsOne() {
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::StrongFocus);
    for (QLineEdit* field : m_fields) field->setFocusPolicy(Qt::ClickFocus);
}

void IpAddressEdit::SetAccessibleLabel(const QString& name) {
    setAccessibleName(name);
    for (int i = 0; i < FIELDS; ++i) {
        m_fields[i]->setAccessibleName(
            QStringLiteral("%1, part %2 of %3").arg(name).arg(i + 1).arg(FIELDS));
        // Without a description of its own a field would be described by its grey "0".
        m_fields[i]->setAccessibleDescription(QStringLiteral("a number from 0 to 255"));
    }
}

bool IpAddressEdit::focusNextPrevChild(bool next) {
    // Going back, the window looks for the stop before the focused widget: from a later field
    // that would be the first one.
    if (!next && IndexOf(QApplication::focusWidget()) > 0) {
        m_fields[0]->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::focusNextPrevChild(next);
}

void IpAddressEdit::SetAddress(Ipv4Address address) {
    for (int i = 0; i < FIELDS; ++i) {
        // For 0xC0A8010A the first field shifts by 24 and gets 192, the next two get 168 and 1,
        // and the last shifts by 0 and gets 10.
        m_fields[i]->setText(QString::number((address >> (8 * (FIELDS - 1 - i))) & 0xFF));
    }
}

// Each field pushes the earlier ones up by a byte. toUInt gives 0 for blank text, so 10, blank,
// blank, 5 makes 0x0A000005.
Ipv4Address IpAddressEdit::Address() const {
    Ipv4Address address = 0;
    for (const QLineEdit* field : m_fields) {
        // The validator lets nothing but 0-255 or a blank into a field.
        address = (address << 8) | (field->text().toUInt() & 0xFF);
    }
    return address;
}

bool IpAddressEdit::SetText(const QString& text) {
    const std::optional<Ipv4Address> address = ParseIpv4(text.toStdString());
    if (!address) return false;
    SetAddress(*address);
    return true;
}

QString IpAddressEdit::Text() const { return QString::fromStdString(AddressToText(Address())); }

void IpAddressEdit::Clear() {
    for (QLineEdit* field : m_fields) field->clear();
}

bool IpAddressEdit::IsBlank() const {
    for (const QLineEdit* field : m_fields) {
        if (!field->text().isEmpty()) return false;
    }
    return true;
}

void IpAddressEdit::SetReadOnly(bool readOnly) {
    for (QLineEdit* field : m_fields) {
        field->setReadOnly(readOnly);
        ForgetAccessible(field);
    }
    // Replaces the focus policies set before, so a dialog that wants a read-only entry as a Tab
    // stop must call SetTabStop or FocusAsOne after this.
    SetTabStop(!readOnly);
    // Starts from the application's palette each time, so that leaving read-only mode drops the
    // transparent base and the black text.
    QPalette shown = QApplication::palette(this);
    if (readOnly) {
        shown.setColor(QPalette::Base, Qt::transparent);
        shown.setColor(QPalette::Text, Qt::black);
    }
    setPalette(shown);
    for (QLineEdit* field : m_fields) field->setPalette(shown);
    update();
}

// SetReadOnly treats the fields alike, so the first one speaks for all.
bool IpAddressEdit::IsReadOnly() const { return m_fields[0]->isReadOnly(); }

// Gives -1 for an object that is not one of the fields; eventFilter and focusNextPrevChild rely on
// that.
int IpAddressEdit::IndexOf(const QObject* field) const {
    for (int i = 0; i < FIELDS; ++i) {
        if (m_fields[i] == field) return i;
    }
    return -1;
}

// With atEnd the caret goes behind the last digit with nothing selected, so that Backspace can go
// on deleting. Otherwise the whole number is selected, and typing replaces it.
void IpAddressEdit::FocusField(int index, bool atEnd) {
    QLineEdit* field = m_fields[index];
    field->setFocus(Qt::OtherFocusReason);
    if (atEnd) {
        field->deselect();
        field->end(false);
    } else {
        field->selectAll();
    }
}

// The result tells whether the paste was dealt with, not whether it succeeded. Refused text that
// has a dot beeps and still gives true, which keeps it from the line edit; false leaves the paste
// to the field.
bool IpAddressEdit::PasteAddress() {
    const QString text = QApplication::clipboard()->text().trimmed();
    if (!text.contains(u'.')) return false;  // a plain number goes through the field's validator
    if (IsReadOnly() || !SetText(text)) {
        QApplication::beep();
        return true;
    }
    FocusField(FIELDS - 1, true);
    // Filling the fields from code sends no textEdited, so the change is announced here, once for
    // the whole address.
    emit AddressEdited();
    return true;
}

void IpAddressEdit::OnFieldEdited(int index) {
    QLineEdit* field = m_fields[index];
    // Typing 192 moves on by itself, while 64 waits for a dot or Space. The caret must be at the
    // end, so a digit inserted further left does not throw the user out of the number.
    if (field->text().size() == 3 && field->cursorPosition() == 3 && index + 1 < FIELDS) {
        FocusField(index + 1, false);
    }
    emit AddressEdited();
}

void IpAddressEdit::paintEvent(QPaintEvent*) {
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (IsReadOnly()) option.state |= QStyle::State_ReadOnly;
    // The focus may be on a later field, which initFrom does not count as the entry's own; the
    // panel is drawn as focused whichever field has it.
    for (const QLineEdit* field : m_fields) {
        if (field->hasFocus()) option.state |= QStyle::State_HasFocus;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index >= 0 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();  // the panel shows whether the entry has the focus
    }
    if (index < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* field = m_fields[index];
    // While text is selected, Backspace and the arrows keep their usual meaning in the line edit.
    const bool noSelection = !field->hasSelectedText();
    if (key->matches(QKeySequence::Paste)) return PasteAddress();
    switch (key->key()) {
        case Qt::Key_Period:
        case Qt::Key_Space:
            // As the address is typed: "192.168..." moves on at each dot.
            if (index + 1 < FIELDS && !field->text().isEmpty() && noSelection) {
                FocusField(index + 1, false);
            }
            // Swallowed even when the caret stays. A doubled dot therefore skips no field: after
            // the first one, the next field is either blank or has its number selected.
            return true;
        case Qt::Key_Backspace:
            // Only the caret moves on this press; the digit before it goes with the next one.
            if (index > 0 && noSelection && field->cursorPosition() == 0) {
                FocusField(index - 1, true);
                return true;
            }
            break;
        case Qt::Key_Left:
            // Arrows with a modifier stay with the field, for example Shift to extend a selection.
            if (index > 0 && noSelection && field->cursorPosition() == 0 &&
                key->modifiers() == Qt::NoModifier) {
                FocusField(index - 1, true);
                return true;
            }
            break;
        case Qt::Key_Right:
            if (index + 1 < FIELDS && noSelection &&
                field->cursorPosition() == field->text().size() &&
                key->modifiers() == Qt::NoModifier) {
                // Not done through FocusField, which would select the number or go to its end: a
                // step to the right lands before the first digit.
                m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
                m_fields[index + 1]->home(false);
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
