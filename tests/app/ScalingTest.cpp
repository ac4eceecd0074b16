// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QtTest>
#include <climits>
#include <cstring>
#include <memory>

#include "MainWindowRig.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/SelectedBoard.h"
#include "skin/ImageButton.h"
#include "support/Board.h"
#include "support/RecordingNotice.h"
#include "support/TextFit.h"
#include "support/WidestBoard.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Where text drawn into rect with these flags puts its ink at the pixel ratio, in the
// coordinates of rect. Nothing clips the drawing, so ink that a control would cut off shows.
QRectF Ink(const QFont& font, const QRect& rect, int flags, const QString& text, qreal ratio) {
    // White border in logical pixels around rect, so ink landing outside it still has image to
    // fall on; the same 40 comes off again in the result.
    const int pad = 40;
    QImage image((rect.size() + QSize(2 * pad, 2 * pad)) * ratio, QImage::Format_RGB32);
    // Set before the painter opens, so that font and rectangle are given in logical units while
    // the glyphs are rasterised at the ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(pad, pad), rect.size()), flags, text);
    }
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Any shade other than pure white counts, so the faint edge pixels of antialiased
            // glyphs are ink too.
            if (line[x] == qRgb(255, 255, 255)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // From device pixels back to rect's coordinates. right and bottom are inclusive, hence the +
    // 1: at ratio 2 with rect.x() 10, left 90 and right 109 give x 45 - 40 + 10 = 15 and width 20
    // / 2 = 10.
    return QRectF(left / ratio - pad + rect.x(), top / ratio - pad + rect.y(),
                  (right + 1 - left) / ratio, (bottom + 1 - top) / ratio);
}

// Adds to misfits when the ink of text, drawn into drawn, leaves room.
void CheckInk(const QString& what, const QFont& font, const QRect& room, int flags,
              const QString& text, qreal ratio, QStringList& misfits, QRect drawn = {}) {
    // A null drawn means the text is laid out in room itself; only the labels pass a separate
    // rectangle.
    const QRectF ink = Ink(font, drawn.isNull() ? room : drawn, flags, text, ratio);
    if (ink.isEmpty() && !text.trimmed().isEmpty()) {
        misfits << what + ": '" + text + "' draws nothing";
    } else if (!QRectF(room).contains(ink)) {
        misfits << QStringLiteral("%1: '%2' inks %3,%4 %5x%6 beyond %7,%8 %9x%10")
                       .arg(what, text)
                       .arg(ink.x())
                       .arg(ink.y())
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(room.x())
                       .arg(room.y())
                       .arg(room.width())
                       .arg(room.height());
    }
}

// Every text of the window whose ink, at the window's pixel ratio, does not stay inside the room
// its control gives it.
QStringList InkThatDoesNotFit(const QWidget& window, const QStringList& statusTexts) {
    const qreal ratio = window.devicePixelRatioF();
    QStringList misfits;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QStringList texts{label->text()};
        // The status label is tried with each of the given texts instead of the one it holds now.
        if (label->objectName() == "ctlStatus") texts = statusTexts;
        // Laid out in its contents, the text may ink the label's margins too.
        for (const QString& text : texts) {
            if (text.isEmpty()) continue;
            CheckInk(label->objectName(), label->font(), label->rect(), LabelFlags(*label), text,
                     ratio, misfits, label->contentsRect());
        }
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        QRect room = button->rect().adjusted(1, 1, -1, -1);  // inside the frame of a lit button
        // An ImageButton keeps the one-pixel inset; any other button asks its style for the
        // contents rectangle.
        if (qobject_cast<const ImageButton*>(button) == nullptr) {
            QStyleOptionButton option;
            option.initFrom(button);
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        }
        // With TextShowMnemonic an & is not drawn but underlines the next letter, and that
        // underline counts as ink.
        CheckInk(button->objectName(), button->font(), room, Qt::AlignCenter | Qt::TextShowMnemonic,
                 button->text(), ratio, misfits);
    }
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        // initFrom copies only what widgets have in common, such as rect, state and font metrics,
        // so the text is set by hand.
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        CheckInk(box->objectName(), box->font(), room,
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->text(), ratio,
                 misfits);
    }
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // A board's name may be longer than its field; the edit scrolls.
        if (edit->objectName() == "ctlDeviceName" || edit->text().isEmpty()) continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom does not fill in the frame's width, which the style needs to find the contents;
        // a frameless edit gives up no space.
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(
                                                  QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        const QRect contents =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // Two further pixels come off left and right but none off top and bottom: contents 100
        // wide without text margins leave 96.
        const QRect room = contents.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
        CheckInk(edit->parentWidget()->objectName() + "/" + edit->objectName(), edit->font(), room,
                 int(edit->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, edit->text(),
                 ratio, misfits);
    }
    for (const QComboBox* combo : window.findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        // Every item is tried, not just the current one, since any of them can be chosen.
        for (int i = 0; i < combo->count(); ++i) {
            CheckInk(combo->objectName(), combo->font(), room, Qt::AlignLeft | Qt::AlignVCenter,
                     combo->itemText(i), ratio, misfits);
        }
    }
    return misfits;
}

}  // namespace

// Run once for each QT_SCALE_FACTOR the program is to work at (1 when unset).
class TestScaling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textsFitTheirControls_data();
    void textsFitTheirControls();

private:
    qreal m_factor = 1;
};

// Runs before the rows; if a check here fails, Qt Test runs none of them, so no text is measured
// at a scale that was not applied.
void TestScaling::initTestCase() {
    QApplication::setApplicationName("Quorvane");
    bool ok = false;
    const QString asked = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    m_factor = asked.toDouble(&ok);
    QVERIFY2(ok, qPrintable("QT_SCALE_FACTOR=" + asked));
    // The screen's ratio is the platform's own times the factor, so this also requires a screen
    // whose own ratio is 1.
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), m_factor);
}

void TestScaling::textsFitTheirControls_data() {
    QTest::addColumn<QString>("which");
    // The row's name doubles as its value; main matches no dialog branch in the test and so leaves
    // dialog null.
    for (const char* which : {"main", "information", "configure", "about"}) {
        QTest::newRow(which) << which;
    }
}

void TestScaling::textsFitTheirControls() {
    QFETCH(QString, which);
    // Built for every row but started only when no dialog was made.
    MainWindowRig rig;
    // Declared before dialog, so it outlives the ConfigureDialog that is constructed with it.
    RecordingNotice notice;
    std::unique_ptr<QWidget> dialog;
    const SelectedBoard device = WidestBoard();
    if (which == "information") {
        auto information = std::make_unique<InformationDialog>();
        information->InitDialog(device);
        dialog = std::move(information);
    } else if (which == "configure") {
        auto configure = std::make_unique<ConfigureDialog>(notice);
        configure->InitDialog(device);
        dialog = std::move(configure);
    } else if (which == "about") {
        dialog = std::make_unique<AboutDialog>();
    }
    QWidget* window = dialog.get();
    if (dialog) {
        dialog->show();
        // Measuring waits until the window is on screen, when its layout and its pixel ratio have
        // settled.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    } else {
        QVERIFY(rig.Start());
        window = rig.window.get();
    }
    // Ink is drawn at the window's own ratio, so a mismatch would test another scale than the one
    // asked for.
    QCOMPARE(window->devicePixelRatioF(), m_factor);

    // The status line takes several texts in turn.
    const QStringList statusTexts{"Status: Idle", "Scanning...", "Quitting...",
                                  "Status: Exiting program"};
    QStringList misfits = TextsThatDoNotFit(*window);
    misfits << InkThatDoesNotFit(*window, statusTexts);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join("\n")));
}

// Qt reads QT_SCALE_FACTOR while the application object is created in here, so it must be in the
// environment before the program starts; setting it in initTestCase would be too late.
QTEST_MAIN(TestScaling)
#include "ScalingTest.moc"
