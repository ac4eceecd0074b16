// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/UserNotice.h"
#include "dialogs/DialogNotice.h"

namespace quorvane::testing {

// Every message box the code under test would have shown, in order, whether it came through the
// main window's notice (Warn, Tell) or the device dialogs' (Show).
class RecordingNotice final : public UserNotice, public DialogNotice {
public:
    // Warn and Tell as the window asks for them; Stop and Exclamation as the dialogs' icons.
    enum class Kind { Warn, Tell, Stop, Exclamation };
    struct Box {
        QWidget* owner;
        Kind kind;
        QString caption;  // empty: the application name
        QString text;
        bool withoutCaption = false;  // a Tell with an empty caption
    };

    void Warn(QWidget* owner, const QString& text) override {
        shown.append({owner, Kind::Warn, {}, text});
    }
    void Tell(QWidget* owner, const QString& text) override {
        shown.append({owner, Kind::Tell, {}, text});
    }
    void TellWithoutCaption(QWidget* owner, const QString& text) override {
        shown.append({owner, Kind::Tell, {}, text, true});
    }
    void Show(QWidget* owner, Icon icon, const QString& caption, const QString& text) override {
        shown.append({owner, KindOf(icon), caption, text});
    }

    // The texts of every box, in order.
    QStringList Texts() const {
        QStringList texts;
        for (const Box& box : shown) texts << box.text;
        return texts;
    }
    QStringList Warnings() const { return TextsOf(Kind::Warn); }
    QStringList Tells() const { return TextsOf(Kind::Tell); }
    // The boxes of the device dialogs, either icon.
    QList<Box> DialogBoxes() const {
        QList<Box> boxes;
        for (const Box& box : shown) {
            if (box.kind == Kind::Stop || box.kind == Kind::Exclamation) boxes << box;
        }
        return boxes;
    }

    QList<Box> shown;

private:
    static Kind KindOf(Icon icon) {
        switch (icon) {
            case Icon::Stop:
                return Kind::Stop;
            case Icon::Exclamation:
                return Kind::Exclamation;
        }
        return Kind::Exclamation;
    }
    QStringList TextsOf(Kind kind) const {
        QStringList texts;
        for (const Box& box : shown) {
            if (box.kind == kind) texts << box.text;
        }
        return texts;
    }
};

}  // namespace quorvane::testing
