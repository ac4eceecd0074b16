// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <array>

#include "core/wire/Ipv4.h"

class QLabel;
class QLineEdit;

namespace quorvane {

// An IPv4 address entry: four numeric fields with dots between them, one stop for Tab. A field
// takes only a number 0-255 without leading zeros; a full field passes the caret on, "." and
// Space move to the next field, so does the right arrow at a field's end, and Backspace or the
// left arrow at a field's start go back to the one before. A pasted address fills all four only
// when it is exactly four numbers. A blank field reads as 0 and shows a grey 0 to say so.
class IpAddressEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int FIELDS = 4;

    explicit IpAddressEdit(QWidget* parent = nullptr);

    void SetAddress(Ipv4Address address);
    // First field in the most significant byte; blank fields count as 0.
    Ipv4Address Address() const;
    // Takes dotted text of exactly four numbers 0-255; anything else ("10.0.1" too) is refused
    // and the fields keep their numbers.
    bool SetText(const QString& text);
    // The dotted form of Address().
    QString Text() const;
    void Clear();
    bool IsBlank() const;

    // Read-only fields draw their numbers straight onto the window's background.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;

    QLineEdit* Field(int index) const { return m_fields[index]; }
    // Whether Tab stops at the entry (through its first field); a read-only entry is no stop
    // unless its dialog makes it one.
    void SetTabStop(bool enabled);
    // Tab stops at the entry as a whole rather than at its first field, so that a screen reader
    // reads the whole address: what a read-only entry in a dialog read by keyboard wants.
    void FocusAsOne();

    // The name assistive technology gives the entry; each field is named after it with its
    // place ("Subnet Mask, part 2 of 4").
    void SetAccessibleLabel(const QString& name);

signals:
    void AddressEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Draws the panel a line edit has, so that the four fields look like one entry.
    void paintEvent(QPaintEvent* event) override;
    // Tab leaves the entry from whichever field has the focus.
    bool focusNextPrevChild(bool next) override;

private:
    int IndexOf(const QObject* field) const;
    void FocusField(int index, bool atEnd);
    bool PasteAddress();
    void OnFieldEdited(int index);

    std::array<QLineEdit*, FIELDS> m_fields{};
    std::array<QLabel*, FIELDS - 1> m_dots{};
};

}  // namespace quorvane
