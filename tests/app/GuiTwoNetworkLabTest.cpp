// SPDX-License-Identifier: MIT
// The program's window on a computer with two networks: real sockets, the real clock, the lab of
// tests/lab/lab-run --two-networks with two simulated boards behind each link
// (with-board-networks.sh starts them). lan0 is the default route and shares its boards' subnet;
// the boards behind lan1 lie in a subnet of their own and answer by broadcast.
#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "app/Application.h"
#include "app/LogListBox.h"
#include "app/MainWindow.h"
#include "core/wire/BoardRecord.h"
#include "lab/LabCheck.h"
#include "lab/LabNetworks.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The boards with-board-networks.sh puts in each network.
const std::map<std::string, int> NETWORK_OF_MAC = {
    {"02-00-00-00-0A-01", 0},
    {"02-00-00-00-0A-02", 0},
    {"02-00-00-00-0B-01", 1},
    {"02-00-00-00-0B-02", 1},
};

// Five seconds of listening, and room for a slow machine.
constexpr int SCAN_LIMIT_MS = 15000;

// What the Details box showed for one board.
struct Shown {
    QString mac;
    QString interfaces;
    QString warnings;
};

// The value of a "Label:   value" line of the box's text; its "! warning" lines joined.
Shown Read(const QString& details) {
    Shown shown;
    QStringList warnings;
    for (const QString& line : details.split(u'\n')) {
        const auto value = [&line](const char* label) {
            return line.startsWith(QLatin1String(label))
                       ? line.mid(qsizetype(qstrlen(label))).trimmed()
                       : QString();
        };
        if (line.startsWith("MAC Address:")) shown.mac = value("MAC Address:");
        if (line.startsWith("Heard On:")) shown.interfaces = value("Heard On:");
        if (line.startsWith("! ")) warnings << line.mid(2);
    }
    shown.warnings = warnings.join(u'\n');
    return shown;
}

// The window as the program makes it, on a settings file of the test's own; the user reads each
// board's Details box and types typedAddress into the address box.
class Window {
public:
    explicit Window(const QString& typedAddress = {}) {
        DiscoveryServices services = Application::RealServices(AppOptions{}, notice, notice);
        services.settingsFile = settingsDir.filePath("quorvane.ini");
        services.runModal = [this, typedAddress](QDialog& dialog) {
            dialog.show();
            if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
                input->setTextValue(typedAddress);
            } else if (dialog.objectName() == "detailsDlg") {
                shown.push_back(
                    Read(dialog.findChild<QPlainTextEdit*>("ctlDetails")->toPlainText()));
            }
            dialog.accept();
            return dialog.result();
        };
        window = std::make_unique<MainWindow>(std::move(services));
    }

    bool Start() {
        if (!window->InitDialog()) return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    bool Scan() {
        QTest::mouseClick(window->findChild<QPushButton*>("btnScan"), Qt::LeftButton);
        if (!window->IsScanning()) return false;
        return QTest::qWaitFor([this] { return !window->IsScanning(); }, SCAN_LIMIT_MS);
    }
    LogListBox* Log() const { return window->findChild<LogListBox*>("ctlLog"); }
    // Shows the Details box of each line in turn; its tooltip says the same of where the board
    // was heard.
    void ShowEachLine() {
        for (int row = 0; row < Log()->Count(); ++row) {
            Log()->SetCurrentRow(row);
            const std::size_t before = shown.size();
            window->findChild<QAction*>("actionDetails")->trigger();
            if (shown.size() != before + 1) continue;
            const QString tip = Log()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
            QString expected = "Heard on " + shown.back().interfaces;
            if (!shown.back().warnings.isEmpty()) expected += "\n" + shown.back().warnings;
            tooltipsAsDetails = tooltipsAsDetails && tip == expected;
        }
    }

    QTemporaryDir settingsDir;
    RecordingNotice notice;
    std::vector<Shown> shown;
    bool tooltipsAsDetails = true;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

class TestGuiTwoNetworkLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aScanListsTheBoardsOfBothNetworksOnceEachWithItsInterface();
    void anAddressChosenInTheMenuReachesItsNetworkOnly();

private:
    std::vector<lab::LabNetwork> m_networks;
};

void TestGuiTwoNetworkLab::initTestCase() {
    const auto networks = lab::TwoNetworkLab();
    if (!lab::InsidePrivateLab() || !networks) {
        QSKIP("runs in the lab with two networks (lab-run --two-networks) only");
    }
    m_networks = *networks;
    Application::SetIdentity();
}

// The laptop with Wi-Fi and a plant cable: one Scan asks both, each board is one line, and its
// details name the network it answered on; the plant's boards are told to be out of reach by TCP.
void TestGuiTwoNetworkLab::aScanListsTheBoardsOfBothNetworksOnceEachWithItsInterface() {
    Window w;
    QVERIFY(w.Start());
    QVERIFY(w.Scan());
    QCOMPARE(w.notice.Tells(), QStringList());
    QCOMPARE(w.Log()->Count(), 4);
    w.ShowEachLine();
    QCOMPARE(w.shown.size(), std::size_t{4});
    std::map<std::string, int> seen;
    for (const Shown& board : w.shown) {
        const std::string mac = board.mac.toStdString();
        QVERIFY2(NETWORK_OF_MAC.count(mac) == 1, mac.c_str());
        ++seen[mac];
        const lab::LabNetwork& network = m_networks[NETWORK_OF_MAC.at(mac)];
        QCOMPARE(board.interfaces, QString::fromStdString(network.interface));
        if (network.index == 0) {
            QCOMPARE(board.warnings, QString());
        } else {
            QVERIFY2(board.warnings.contains("outside the subnet of " +
                                             QString::fromStdString(network.interface)),
                     qPrintable(board.warnings));
        }
    }
    QCOMPARE(seen.size(), NETWORK_OF_MAC.size());  // each board once
    QVERIFY(w.tooltipsAsDetails);
}

// A directed broadcast into lan0's subnet, typed into the context menu's box: only the boards of
// that network answer, through lan0.
void TestGuiTwoNetworkLab::anAddressChosenInTheMenuReachesItsNetworkOnly() {
    const lab::LabNetwork& wifi = m_networks[0];
    const Ipv4Address subnetBroadcast = wifi.address | (0xFFFFFFFFu >> wifi.prefixLength);
    Window w(QString::fromStdString(AddressToText(subnetBroadcast)));
    QVERIFY(w.Start());
    auto* menu = w.window->findChild<QMenu*>("networkMenu");
    emit menu->aboutToShow();
    QAction* address = w.window->findChild<QAction*>("actionScanAddress");
    QVERIFY(address != nullptr);
    address->trigger();
    QCOMPARE(w.notice.Warnings(), QStringList());
    QVERIFY(w.Scan());
    QCOMPARE(w.Log()->Count(), 2);
    w.ShowEachLine();
    QCOMPARE(w.shown.size(), std::size_t{2});
    for (const Shown& board : w.shown) {
        QCOMPARE(NETWORK_OF_MAC.at(board.mac.toStdString()), 0);
        QCOMPARE(board.interfaces, QString::fromStdString(wifi.interface));
    }
}

QTEST_MAIN(TestGuiTwoNetworkLab)
#include "GuiTwoNetworkLabTest.moc"
