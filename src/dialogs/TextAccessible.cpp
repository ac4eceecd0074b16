// SPDX-License-Identifier: MIT
#include "dialogs/TextAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "dialogs/IpAddressEdit.h"

namespace quorvane {

namespace {

// A combo box named by its label. Qt's own interface reads the current value as the name on
// this platform ("38400" for the baud rate), leaving the label to a relation that not every
// reader follows; the value stays available as the value.
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Value) return Combo()->currentText();
        return QAccessibleWidget::text(which);
    }
    int childCount() const override { return 1; }
    // The popup list is the one child; indexOfChild must stay the inverse of this, giving 0 for
    // the view and -1 for anything else, so that walking down and back up agrees.
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction()) Combo()->showPopup();
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

// Qt calls this with the object's class name and then with those of its base classes until a
// factory returns an interface, so a class derived from QLineEdit is caught here too. A null
// result passes the question on, in the end to Qt's own interfaces.
QAccessibleInterface* DialogAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("quorvane::IpAddressEdit")) {
        auto* entry = static_cast<IpAddressEdit*>(object);
        // The closures read the widget at each call, so the reader gets the present text and state
        // rather than those at creation; they hold a bare pointer and must not be called after the
        // widget is gone.
        return new TextAccessible(
            entry, [entry] { return entry->Text(); }, [entry] { return entry->IsReadOnly(); });
    }
    if (className == QLatin1String("QLineEdit")) {
        auto* edit = static_cast<QLineEdit*>(object);
        // Editable fields keep Qt's interface, which carries the editing.
        if (!edit->isReadOnly()) return nullptr;
        return new TextAccessible(
            edit, [edit] { return edit->text(); }, [edit] { return edit->isReadOnly(); });
    }
    if (className == QLatin1String("QComboBox")) {
        auto* combo = static_cast<QComboBox*>(object);
        if (combo->accessibleName().isEmpty()) return nullptr;
        return new NamedComboAccessible(combo);
    }
    return nullptr;
}

}  // namespace

TextAccessible::TextAccessible(QWidget* widget, std::function<QString()> text,
                               std::function<bool()> readOnly)
    : QAccessibleWidget(widget, QAccessible::EditableText),
      m_text(std::move(text)),
      m_readOnly(std::move(readOnly)) {}

QString TextAccessible::text(QAccessible::Text which) const {
    if (which == QAccessible::Value) return m_text();
    return QAccessibleWidget::text(which);
}

QAccessible::State TextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const bool readOnly = m_readOnly();
    state.readOnly = readOnly;
    state.editable = !readOnly;
    return state;
}

void* TextAccessible::interface_cast(QAccessible::InterfaceType type) {
    // With two base classes the text interface sits at another address than the object itself; the
    // cast must come before the conversion to void*, or the caller would read the wrong base.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TextAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString TextAccessible::text(int startOffset, int endOffset) const {
    const QString whole = m_text();
    if (endOffset < 0 || endOffset > whole.size()) endOffset = static_cast<int>(whole.size());
    if (startOffset < 0 || startOffset >= endOffset) return {};
    return whole.mid(startOffset, endOffset - startOffset);
}

int TextAccessible::characterCount() const { return static_cast<int>(m_text().size()); }

// One run covers the whole text, with no attributes to report.
QString TextAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void ForgetAccessible(QObject* object) {
    if (!QAccessible::isActive()) return;
    // The query makes an interface when none exists yet, which is then dropped at once; the check
    // above spares that work while accessibility is not active.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(object)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

void InstallDialogAccessibility() { QAccessible::installFactory(DialogAccessibleFactory); }

}  // namespace quorvane
