// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QtTest>
#include <cstring>
#include <memory>

#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/SelectedBoard.h"
#include "support/Board.h"
#include "support/RecordingNotice.h"
#include "support/TextFit.h"
#include "support/WidestBoard.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Any name but "information" gives the Configure dialog. The caller owns the result and must
// declare the notice before it, as the tests here do, so that the notice outlives a dialog that
// was handed it.
std::unique_ptr<SkinDialog> MakeDialog(const QString& which, DialogNotice& notice) {
    const SelectedBoard device = WidestBoard();
    if (which == "information") {
        auto dialog = std::make_unique<InformationDialog>();
        dialog->InitDialog(device);
        return dialog;
    }
    auto dialog = std::make_unique<ConfigureDialog>(notice);
    dialog->InitDialog(device);
    return dialog;
}

// Room for text inside a line edit: less its frame and the edit's own margins.
int TextRoom(const QLineEdit& edit) {
    // An edit without a frame loses nothing here; otherwise the style's frame width counts once on
    // each side.
    const int frame = edit.hasFrame()
                          ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit)
                          : 0;
    const QMargins margins = edit.textMargins();
    // The last 4 pixels are the edit's inner margin, 2 on each side. An edit 100 wide with a frame
    // of 2 and no text margins leaves 100 - 4 - 4 = 92.
    return edit.width() - 2 * frame - margins.left() - margins.right() - 4;
}

}  // namespace

// Tests that run for both dialogs have a _data slot, which Qt Test finds by its name and which
// calls AddDialogs() for the shared rows. The last test looks at the Information dialog alone and
// has no rows.
class TestBoardDialogLayout : public QObject {
    Q_OBJECT

private slots:
    void sizedToTheirBitmaps();
    void sizedToTheirBitmaps_data() { AddDialogs(); }
    void everyCaptionFitsItsRectangle();
    void everyCaptionFitsItsRectangle_data() { AddDialogs(); }
    void controlsStayInsideAndApart();
    void controlsStayInsideAndApart_data() { AddDialogs(); }
    void valuesShowWhole();
    void valuesShowWhole_data() { AddDialogs(); }
    void informationFollowsItsTemplate();

private:
    // Outside the slots section, so Qt Test does not run it as a test of its own.
    static void AddDialogs();
};

// Each row carries the bitmap size too, although only sizedToTheirBitmaps() fetches it.
void TestBoardDialogLayout::AddDialogs() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QSize>("size");
    QTest::newRow("information") << "information" << QSize(381, 276);
    QTest::newRow("configure") << "configure" << QSize(348, 315);
}

void TestBoardDialogLayout::sizedToTheirBitmaps() {
    QFETCH(QString, which);
    QFETCH(QSize, size);
    RecordingNotice notice;
    const auto dialog = MakeDialog(which, notice);
    // Checked first, so that a bitmap that did not load is reported as such and not as a wrong
    // size.
    QVERIFY(dialog->HasBitmap());
    QCOMPARE(dialog->BitmapSize(), size);
    QCOMPARE(dialog->size(), size);
    dialog->show();
    // The window manager's frame is known only once the window is on screen; before that,
    // frameGeometry() could match without proving anything.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->frameGeometry().size(), size);  // frameless: the bitmap is the window
}

void TestBoardDialogLayout::everyCaptionFitsItsRectangle() {
    QFETCH(QString, which);
    RecordingNotice notice;
    const auto dialog = MakeDialog(which, notice);
    QStringList misfits = TextsThatDoNotFit(*dialog);
    // A check box needs room for its box as well as its caption.
    for (const QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        // Copies the widget's rectangle, font metrics and state, from which the style works out
        // the areas asked for below.
        option.initFrom(box);
        option.text = box->text();
        // The part of the check box left for its caption once the indicator and the gap beside it
        // are taken off.
        const QRect contents =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const int needed = box->fontMetrics().horizontalAdvance(box->text());
        if (contents.width() < needed) {
            misfits << QStringLiteral("%1: '%2' needs %3 beside its box, has %4")
                           .arg(box->objectName(), box->text())
                           .arg(needed)
                           .arg(contents.width());
        }
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
}

void TestBoardDialogLayout::controlsStayInsideAndApart() {
    QFETCH(QString, which);
    RecordingNotice notice;
    const auto dialog = MakeDialog(which, notice);
    QStringList faults;
    // Direct children only: the parts of a composite control lie inside it by design and have
    // coordinates relative to it, so they would give false overlaps.
    const QList<QWidget*> controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // An empty or nearly empty dialog would pass the loops below without a fault.
    QVERIFY(controls.size() > 10);
    for (int i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        if (!dialog->rect().contains(a->geometry())) faults << a->objectName() + " sticks out";
        // Starting at i + 1 compares each pair once and no control with itself. Controls that
        // merely touch are fine: x 0 to 9 and x 10 to 19 do not intersect.
        for (int k = i + 1; k < controls.size(); ++k) {
            if (a->geometry().intersects(controls[k]->geometry())) {
                faults << a->objectName() + " overlaps " + controls[k]->objectName();
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

void TestBoardDialogLayout::valuesShowWhole() {
    QFETCH(QString, which);
    RecordingNotice notice;
    const auto dialog = MakeDialog(which, notice);
    QStringList misfits;
    // This search goes down through all levels, so it also reaches the number fields within an
    // address edit. That is why the message gives the parent's name as well.
    for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        // A board's name may be longer than its field; the edit scrolls.
        if (edit->objectName() == "ctlDeviceName") continue;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        if (needed > TextRoom(*edit)) {
            misfits << QStringLiteral("%1 '%2' needs %3, has %4")
                           .arg(edit->parentWidget()->objectName() + "/" + edit->objectName(),
                                edit->text())
                           .arg(needed)
                           .arg(TextRoom(*edit));
        }
    }
    for (const QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The area for the text alone, without the frame and the arrow button.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // All items are measured, not just the current one, since the user can choose any of them.
        for (int i = 0; i < combo->count(); ++i) {
            const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (needed > field.width()) {
                misfits << QStringLiteral("%1 '%2' needs %3, has %4")
                               .arg(combo->objectName(), combo->itemText(i))
                               .arg(needed)
                               .arg(field.width());
            }
        }
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
}

// Template 145: 254 x 170 dialog units, OK at 197, 147, and no control beyond its fourteen fields
// (the dialog had grown by 50 units for two more).
void TestBoardDialogLayout::informationFollowsItsTemplate() {
    RecordingNotice notice;
    const auto dialog = MakeDialog("information", notice);
    // Together with sizedToTheirBitmaps() this ties the units to pixels: 254 x 170 units must come
    // out as 381 x 276, that is 1.5 pixels per unit across and 1.625 down, with 276.25 cut to 276.
    QCOMPARE(dialog->size(), DialogUnits::Size(254, 170));
    auto* ok = dialog->findChild<QPushButton*>("btnOk");
    QVERIFY(ok);
    QCOMPARE(ok->geometry(), DialogUnits::Rect(197, 147, 50, 14));
    QList<int> ids;
    for (const QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only controls that carry the property are collected; other children, which have no id,
        // are passed over.
        if (control->property("controlId").isValid()) ids << control->property("controlId").toInt();
    }
    // Sorted, so that the order in which the dialog creates its controls does not matter.
    std::sort(ids.begin(), ids.end());
    // Fifteen ids: the fourteen fields and the OK button. The lists must be equal, so an extra,
    // missing or repeated id fails.
    QCOMPARE(ids, (QList<int>{1, 1010, 1017, 1018, 1019, 1021, 1026, 1027, 1032, 1033, 1034, 1035,
                              1036, 1064, 1108}));
}

QTEST_MAIN(TestBoardDialogLayout)
#include "BoardDialogLayoutTest.moc"
