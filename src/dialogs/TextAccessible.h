// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <functional>

namespace quorvane {

// What assistive technology reads of a control that shows text it does not let the user edit:
// the whole text through the text interface, and the state read-only, not editable. The dialogs'
// shown fields and a whole address entry use it; an entry that can be edited keeps its editable
// state, its parts carry the editing.
class TextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TextAccessible(QWidget* widget, std::function<QString()> text, std::function<bool()> readOnly);

    QString text(QAccessible::Text which) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    std::function<QString()> m_text;
    std::function<bool()> m_readOnly;
};

// Drops the interface assistive technology has for object, so that the next one is made for the
// object as it now is (a field made read-only after Qt made an editable one for it).
void ForgetAccessible(QObject* object);

// Installs the interfaces above for read-only line edits and address entries, and names a combo
// box by its label rather than its current value. Called once, before the first window.
void InstallDialogAccessibility();

}  // namespace quorvane
