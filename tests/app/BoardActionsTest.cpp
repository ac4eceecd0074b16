// SPDX-License-Identifier: MIT
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "core/network/ErrorText.h"
#include "app/BoardActions.h"
#include "dialogs/ConfigureDialog.h"
#include "dialogs/DialogMessageBox.h"
#include "dialogs/InformationDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "sim/Responder.h"
#include "support/AnswerWhenShown.h"
#include "support/Board.h"
#include "support/FakeAddressProber.h"
#include "support/FakeClock.h"
#include "support/FakeTransport.h"
#include "support/RecordingNotice.h"

using namespace quorvane;
using quorvane::testing::AnswerWhenShown;
using quorvane::testing::Board;
using quorvane::testing::FakeAddressProber;
using quorvane::testing::FakeClock;
using quorvane::testing::FakeTransport;
using quorvane::testing::RecordingNotice;

namespace {

// Lends the test's fake to the action, which drops its transport when the command is sent.
class LentTransport final : public UdpTransport {
public:
    // The wrapper may be destroyed as soon as the action is done with it; what was sent and
    // counted stays in the fake, where the test reads it afterwards.
    explicit LentTransport(FakeTransport& fake) : m_fake(fake) {}
    std::optional<SetupFailure> Open() override { return m_fake.Open(); }
    SendOutcome SendTo(std::span<const std::uint8_t> d, Ipv4Endpoint to, unsigned via) override {
        return m_fake.SendTo(d, to, via);
    }
    ReceiveBatch ReceiveMany(std::span<ReceivedDatagram> b, Duration w) override {
        return m_fake.ReceiveMany(b, w);
    }
    void Cancel() override { m_fake.Cancel(); }
    void Close() override { m_fake.Close(); }

private:
    // Not owned: the fake must outlive the wrapper, which it does as a member of Flow.
    FakeTransport& m_fake;
};

// One call of the log service, kept with its level so that Shown() can sort the lines out later.
struct LogLine {
    LogLevel level;
    QString text;
};

// The actions over a fake transport, with a user who does what the test says in each dialog.
struct Flow {
    static constexpr Ipv4Endpoint TARGET{0x7FFFFFFFu, ENET_UDP_PORT};

    QWidget owner;
    RecordingNotice notice;
    FakeClock clock;
    // Built from the clock, so the clock has to be declared before it.
    FakeTransport transport{clock};
    // Counts calls of makeTransport, not opens. Zero shows that the action ended before it even
    // asked for a transport.
    int transportsMade = 0;
    QList<LogLine> log;
    int dialogsRun = 0;
    std::function<void(QDialog&)> user;  // nothing: the user closes the dialog with Cancel
    // Shared, so that a test can set the held addresses beforehand and read the recorded calls
    // after the action has let go of its prober.
    std::shared_ptr<FakeAddressProber> prober = std::make_shared<FakeAddressProber>();
    // Declared last, so it is destroyed first, while the notice, the transport and the other
    // members its services point to still exist.
    BoardActions actions;

    Flow() : actions(Services(), &owner) {}

    // The services capture this and point into the Flow, so they must not outlive it. A test may
    // call this again to build a second BoardActions over the same fakes, with one service
    // replaced.
    BoardActionServices Services() {
        BoardActionServices s;
        // Hands out a new wrapper each time, but all of them lead to the one fake, so its records
        // add up over several sends.
        s.makeTransport = [this] {
            ++transportsMade;
            return std::make_unique<LentTransport>(transport);
        };
        s.target = TARGET;
        s.log = [this](LogLevel level, const std::string& text) {
            log.append({level, QString::fromStdString(text)});
        };
        s.notice = &notice;
        // Shows the dialog without an event loop of its own and lets the user function act on it
        // before returning. A dialog still visible afterwards counts as rejected, which covers
        // both a missing user and an OK that the dialog refused.
        s.runModal = [this](QDialog& dialog) {
            ++dialogsRun;
            dialog.show();
            if (user) user(dialog);
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        };
        s.makeProber = [this] { return prober; };
        return s;
    }

    // Returns the texts of one level in the order they were logged, so a test can compare the
    // whole list and notice an extra line.
    QStringList Shown(LogLevel level) const {
        QStringList lines;
        for (const LogLine& l : log) {
            if (l.level == level) lines << l.text;
        }
        return lines;
    }
};

// A user who changes the Configure dialog's entries and presses OK.
struct Entries {
    // Defaults matter only for fields a test leaves out; every field is written to the dialog, so
    // an empty string clears what the record had put there.
    QString ip, mask, gateway;
    bool dhcp = false;
    QString name, port;
    // A position in the baud list, not a rate: the tests below use 0 for 1200, 4 for 19200, 6 for
    // 57600 and 7 for 115200.
    int baudIndex = 7;

    // The call operator takes a QDialog, so an Entries value can be assigned to Flow::user
    // directly. The widgets are found by object name; renaming one in the dialog makes findChild
    // return null and the test crash here.
    void operator()(QDialog& dialog) const {
        dialog.findChild<IpAddressEdit*>("ctlIpAddress")->SetText(ip);
        dialog.findChild<IpAddressEdit*>("ctlSubnetMask")->SetText(mask);
        dialog.findChild<IpAddressEdit*>("ctlGateway")->SetText(gateway);
        dialog.findChild<QCheckBox*>("ctlDhcp")->setChecked(dhcp);
        dialog.findChild<QLineEdit*>("ctlDeviceName")->setText(name);
        dialog.findChild<QLineEdit*>("ctlTcpPort")->setText(port);
        dialog.findChild<QComboBox*>("ctlBaud")->setCurrentIndex(baudIndex);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    }
};

// Has the signature of Flow::user, so it serves as a whole user by itself and as the last step of
// a longer one.
void PressOk(QDialog& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
}

// A record whose every byte the command must not copy is set.
BoardRecord NoisyRecord() {
    BoardRecord r;
    // Fills padding, reserved bytes and unused fields alike, so a byte copied by mistake reaches
    // the command as AA where 0 is expected.
    std::memset(&r, 0xAA, sizeof r);
    const BoardRecord sample = Board{}.Record();
    std::memcpy(r.mac, sample.mac, sizeof r.mac);
    // Without the right type the record would stop at the type gate and no command would be built.
    r.deviceType = ENET_DEVICE_TYPE;
    r.tcpPort = 10001;
    r.baudCode = 3;
    r.ipAddress = sample.ipAddress;
    r.subnetMask = sample.subnetMask;
    r.gateway = sample.gateway;
    // Copies three letters and the NUL. The rest of the name field stays AA, so a shorter new name
    // laid over the old field without clearing it would show.
    std::memcpy(r.deviceName, "Old\0", 4);
    return r;
}

}  // namespace

// Qt Test runs the private slots in order, and a slot ending in _data fills the table for the test
// of the same name. The class has no members: a test that needs the actions builds its own Flow.
class TestBoardActions : public QObject {
    Q_OBJECT

private slots:
    void typeGateRefusesOtherBoards_data();
    void typeGateRefusesOtherBoards();
    void cancelSendsNothing();
    void commandCarriesWhatTheUserSaw_data();
    void commandCarriesWhatTheUserSaw();
    void refusedEntrySendsNothingUntilFixed();
    void setupFailureEndsWithoutRescan_data();
    void setupFailureEndsWithoutRescan();
    void failedSendStillRescans();
    void informationShowsAnyBoard();
    void dialogsRunModallyOverTheOwner();
    void messageBoxesShowCaptionIconAndText_data();
    void messageBoxesShowCaptionIconAndText();
    void simulatedBoardShowsItsNewSettingsAfterTheRescan();
    void heldAddressIsRefusedWithABoxNamingItsMac();
};

// 0 and 0xFFFFFFFF are the ends of the 32-bit range; 200 and 202 are there to catch a gate that
// tests a range instead of a single value.
void TestBoardActions::typeGateRefusesOtherBoards_data() {
    QTest::addColumn<quint32>("type");
    QTest::newRow("0") << 0u;
    QTest::newRow("200") << 200u;
    QTest::newRow("202") << 202u;
    QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu;
}

void TestBoardActions::typeGateRefusesOtherBoards() {
    QFETCH(quint32, type);
    Flow f;
    // A user who would accept: if the gate let the record through, the dialog would be confirmed
    // and the checks on dialogs and transports would fail.
    f.user = PressOk;
    BoardRecord r = Board{}.Record();
    r.deviceType = type;
    QCOMPARE(f.actions.Configure(r), ConfigureOutcome::WrongType);
    QCOMPARE(f.notice.shown.size(), 1);
    const auto& box = f.notice.shown.front();
    QCOMPARE(box.owner, &f.owner);
    QCOMPARE(box.kind, RecordingNotice::Kind::Stop);
    QCOMPARE(box.caption, QStringLiteral("Unknown Device"));
    // Both labels keep their trailing spaces.
    QCOMPARE(box.text, QStringLiteral("The device you are trying to configure is of type "
                                      "Unknown    .\nOnly devices of type ZAQENET    may be "
                                      "configured."));
    // The refusal comes before the dialog, so the user never gets to type settings that could not
    // be sent.
    QCOMPARE(f.dialogsRun, 0);
    QCOMPARE(f.transportsMade, 0);
    QVERIFY(!BoardActions::DisablesButtons(ConfigureOutcome::WrongType));
    QVERIFY(!BoardActions::RescanFollows(ConfigureOutcome::WrongType));
}

void TestBoardActions::cancelSendsNothing() {
    Flow f;
    // Edits a field before cancelling, to show that a changed entry is dropped along with the
    // dialog.
    f.user = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("ctlDeviceName")->setText("Changed");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    };
    QCOMPARE(f.actions.Configure(Board{}.Record()), ConfigureOutcome::Cancelled);
    QCOMPARE(f.dialogsRun, 1);
    // The transport is made only after OK, so a cancelled dialog does not open a socket either.
    QCOMPARE(f.transportsMade, 0);
    QVERIFY(f.transport.sent.empty());
    QVERIFY(f.log.isEmpty());
    QVERIFY(!BoardActions::DisablesButtons(ConfigureOutcome::Cancelled));
    QVERIFY(!BoardActions::RescanFollows(ConfigureOutcome::Cancelled));
}

void TestBoardActions::commandCarriesWhatTheUserSaw_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baudIndex");
    // 13 bytes: four each for address, mask and gateway, then one for DHCP, 1 when on.
    QTest::addColumn<QByteArray>("addresses");  // bytes 24-36
    // 30 bytes: the name in 57-82, the port with its high byte first in 83-84, then 0 and the baud
    // index in 85-86.
    QTest::addColumn<QByteArray>("tail");       // bytes 57-86
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A name of 26 characters fills its field and leaves no room for a NUL. Port 515 is 0x0203,
    // whose two bytes differ, so a swapped order would be noticed. The byte arrays need explicit
    // lengths because they contain zeros.
    QTest::newRow("DHCP on, static values still sent, 26-character name, 57600")
        << "192.168.1.50"
        << "255.255.255.0"
        << "192.168.1.1" << true << QString(alphabet) << "515" << 6
        << QByteArray("\xC0\xA8\x01\x32\xFF\xFF\xFF\x00\xC0\xA8\x01\x01\x01", 13)
        << alphabet + QByteArray("\x02\x03\x00\x06", 4);
    // The last letter of the name goes out as the single byte E9, not as its two UTF-8 bytes: six
    // name bytes and 20 zeros make up the 26. 65535 is the highest port the dialog accepts.
    QTest::newRow("DHCP off, short name NUL-terminated, 115200, port 65535")
        << "10.0.0.7"
        << "255.0.0.0"
        << "0.0.0.0" << false << QString::fromUtf8("Pump \u00E9") << "65535" << 7
        << QByteArray("\x0A\x00\x00\x07\xFF\x00\x00\x00\x00\x00\x00\x00\x00", 13)
        << QByteArray("Pump \xE9") + QByteArray(20, '\0') + QByteArray("\xFF\xFF\x00\x07", 4);
    // With every entry empty or zero both ranges must be all zeros, which shows that the old name,
    // port and addresses of the record are overwritten and not kept.
    QTest::newRow("empty name, port 0, 1200") << "0.0.0.0"
                                              << "0.0.0.0"
                                              << "0.0.0.0" << false << QString() << "0" << 0
                                              << QByteArray(13, '\0') << QByteArray(30, '\0');
}

void TestBoardActions::commandCarriesWhatTheUserSaw() {
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, dhcp);
    QFETCH(QString, name);
    QFETCH(QString, port);
    QFETCH(int, baudIndex);
    QFETCH(QByteArray, addresses);
    QFETCH(QByteArray, tail);
    Flow f;
    f.user = Entries{ip, mask, gateway, dhcp, name, port, baudIndex};
    // The record differs from the entries in what the user edits and holds AA in what should not
    // be copied, so the comparison below tells typed values, copied values and leaks apart.
    const BoardRecord record = NoisyRecord();
    const ConfigureOutcome outcome = f.actions.Configure(record);
    QCOMPARE(outcome, ConfigureOutcome::Sent);
    QVERIFY(BoardActions::DisablesButtons(outcome));
    QVERIFY(BoardActions::RescanFollows(outcome));
    QVERIFY(f.notice.shown.isEmpty());

    // The command as the layout has it; every byte not named is 0.
    QByteArray expected(117, '\0');
    // Bytes 0-6 are the same in every row; byte 7 is left at 0. Each replacement is as long as the
    // range it replaces, otherwise the later offsets would shift.
    expected.replace(0, 7, QByteArray("KWPT\x00\x04\x02", 7));
    // The MAC address from the record, which the user cannot edit: it names the board the command
    // is for.
    expected.replace(8, 6, QByteArray("\x00\x0A\x1B\x2C\x3D\x4E", 6));
    expected.replace(24, 13, addresses);
    expected.replace(57, 30, tail);
    QCOMPARE(f.transport.sent.size(), std::size_t{1});
    const auto& sent = f.transport.sent.front();
    // Compared as spaced hex, so a failure prints readable bytes and a wrong length shows as well.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.data()), int(sent.size())).toHex(' '),
             expected.toHex(' '));
    QVERIFY(f.transport.sentTo.front() == Flow::TARGET);
    // One open and one close: the action uses a single socket for the command and does not leave
    // it open.
    QCOMPARE(f.transport.opens, 1);
    QCOMPARE(f.transport.closes, 1);
    QVERIFY(f.Shown(LogLevel::Shown).isEmpty());
    QCOMPARE(f.Shown(LogLevel::Note).size(), 1);
    // Only the end of the line is compared; what comes before the bracket is not fixed by this
    // test.
    QVERIFY(f.Shown(LogLevel::Note).front().endsWith("): Sending discovery request!"));
}

void TestBoardActions::refusedEntrySendsNothingUntilFixed() {
    Flow f;
    int refusals = 0;
    // A failing check inside this lambda returns from the lambda only. The test then carries on
    // with the dialog still open, which runModal reports as rejected.
    f.user = [&](QDialog& dialog) {
        auto* port = dialog.findChild<QLineEdit*>("ctlTcpPort");
        // 70000 is above 65535, so the dialog has to refuse it and stay open.
        port->setText("70000");
        PressOk(dialog);
        // Counted between the two presses, which shows that the box came from the first OK and not
        // from the second.
        refusals = f.notice.shown.size();
        // Still open: nothing has gone out yet.
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.transportsMade, 0);
        port->setText("4001");
        PressOk(dialog);
    };
    QCOMPARE(f.actions.Configure(Board{}.Record()), ConfigureOutcome::Sent);
    QCOMPARE(refusals, 1);
    QCOMPARE(f.notice.shown.front().text,
             QStringLiteral("Please enter an integer between 0 and 65535."));
    QCOMPARE(f.transport.sent.size(), std::size_t{1});
    // 4001 is 0x0FA1, high byte first, so 0F stands at 83 and A1 at 84: the corrected port was
    // sent, not the refused one.
    QCOMPARE(f.transport.sent.front()[83], std::uint8_t{0x0F});
    QCOMPARE(f.transport.sent.front()[84], std::uint8_t{0xA1});
}

void TestBoardActions::setupFailureEndsWithoutRescan_data() {
    // The step travels through the table as an int and is cast back in the test, which spares
    // registering the enum with Qt's type system.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    // The expected text is built with GetErrorText, so the row holds whatever wording the platform
    // has for the error.
    QTest::newRow("socket") << int(SetupFailure::Step::Socket) << EMFILE
                            << "socket() error = " + QString::fromStdString(GetErrorText(EMFILE));
    // Unlike the other two rows this line has quotes, a question mark and a newline at its end,
    // and the comparison is exact.
    QTest::newRow("SO_BROADCAST") << int(SetupFailure::Step::Broadcast) << EACCES
                                  << "setsockopt() error = '" +
                                         QString::fromStdString(GetErrorText(EACCES)) + "'?\n";
    QTest::newRow("SO_RCVTIMEO") << int(SetupFailure::Step::ReceiveTimeout) << EINVAL
                                 << "setsockopt(SO_RCVTIMEO) error = " +
                                        QString::fromStdString(GetErrorText(EINVAL));
}

void TestBoardActions::setupFailureEndsWithoutRescan() {
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(QString, line);
    Flow f;
    f.user = PressOk;
    f.transport.openFailure = SetupFailure{static_cast<SetupFailure::Step>(step), error};
    const ConfigureOutcome outcome = f.actions.Configure(Board{}.Record());
    QCOMPARE(outcome, ConfigureOutcome::SetupFailed);
    // Compares the whole list, so a second visible line would fail too.
    QCOMPARE(f.Shown(LogLevel::Shown), QStringList{line});
    QVERIFY(f.transport.sent.empty());
    // The buttons stay disabled and no rescan comes: the window offers only Exit.
    QVERIFY(BoardActions::DisablesButtons(outcome));
    QVERIFY(!BoardActions::RescanFollows(outcome));
}

void TestBoardActions::failedSendStillRescans() {
    Flow f;
    f.user = PressOk;
    // Open succeeds here and only the send fails, which is what separates this outcome from
    // SetupFailed.
    f.transport.sendError = ENETUNREACH;
    const ConfigureOutcome outcome = f.actions.Configure(Board{}.Record());
    QCOMPARE(outcome, ConfigureOutcome::SendFailed);
    // The -1 in the text is the value a failed sendto() returns.
    QCOMPARE(
        f.Shown(LogLevel::Shown),
        QStringList{"sendto(-1) error = " + QString::fromStdString(GetErrorText(ENETUNREACH))});
    // The socket is closed on the failure path as well.
    QCOMPARE(f.transport.closes, 1);
    QVERIFY(BoardActions::DisablesButtons(outcome));
    // After a failed send the disabled buttons depend on the rescan to come back, in contrast to
    // the setup failure above.
    QVERIFY(BoardActions::RescanFollows(outcome));
}

void TestBoardActions::informationShowsAnyBoard() {
    Flow f;
    QString shownName;
    bool isInformation = false;
    f.user = [&](QDialog& dialog) {
        // Looked up while the dialog is open, since it need not exist after ShowInformation
        // returns. The name field has the same object name in both dialogs, so the class has to be
        // checked separately.
        isInformation = qobject_cast<InformationDialog*>(&dialog) != nullptr;
        shownName = dialog.findChild<QLineEdit*>("ctlDeviceName")->text();
        PressOk(dialog);
    };
    BoardRecord r = Board{}.Record();
    r.deviceType = 7;  // no type gate here
    f.actions.ShowInformation(r);
    QCOMPARE(f.dialogsRun, 1);
    QVERIFY(isInformation);
    QCOMPARE(shownName, QStringLiteral("Line 3 press"));
    QVERIFY(f.notice.shown.isEmpty());
    QCOMPARE(f.transportsMade, 0);
}

void TestBoardActions::dialogsRunModallyOverTheOwner() {
    Flow f;
    BoardActionServices services = f.Services();
    // An empty runModal makes the action run the dialog itself, so Flow's counter and user play no
    // part here. The transport is still the fake, so no packet leaves the machine.
    services.runModal = nullptr;  // the real modal run
    BoardActions actions(services, &f.owner);
    f.owner.show();
    QStringList seen;
    // Has to exist before the dialogs open: a modal run blocks until something answers it, and
    // this is what presses OK.
    const AnswerWhenShown<QDialog> user([&](QDialog& dialog) {
        seen << QStringLiteral("%1 modal=%2 active=%3 owner=%4 %5x%6")
                    .arg(dialog.objectName())
                    .arg(dialog.isModal())
                    .arg(QApplication::activeModalWidget() == &dialog)
                    .arg(dialog.parentWidget() == &f.owner)
                    .arg(dialog.width())
                    .arg(dialog.height());
        PressOk(dialog);
    });
    actions.ShowInformation(Board{}.Record());
    QCOMPARE(actions.Configure(Board{}.Record()), ConfigureOutcome::Sent);
    // The flags are printed as 1 or 0, so one string per dialog covers name, modality, owner and
    // size. A layout change that alters the pixel size has to be carried over here.
    QCOMPARE(seen, (QStringList{"informationDlg modal=1 active=1 owner=1 381x276",
                                "configureDlg modal=1 active=1 owner=1 348x315"}));
    // Both modal runs have ended, so nothing is left blocking the owner.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestBoardActions::messageBoxesShowCaptionIconAndText_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("shownIcon");
    QTest::newRow("stop, captioned") << int(DialogNotice::Icon::Stop) << "Unknown Device"
                                     << "Unknown Device" << int(QMessageBox::Critical);
    // An empty caption falls back to the application name, which the test sets itself.
    QTest::newRow("exclamation, application name") << int(DialogNotice::Icon::Exclamation) << ""
                                                   << "quorvane" << int(QMessageBox::Warning);
}

void TestBoardActions::messageBoxesShowCaptionIconAndText() {
    QFETCH(int, icon);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(int, shownIcon);
    // This is global to the process and is not restored, so it also holds for the tests that run
    // after this one.
    QApplication::setApplicationName("quorvane");
    QWidget owner;
    owner.show();
    QString seen;
    const AnswerWhenShown<QMessageBox> user([&](QMessageBox& box) {
        // The state is collected into a string inside the callback because the box is gone once
        // Show returns; it is compared only afterwards.
        seen = QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(box.windowTitle())
                   .arg(box.icon())
                   .arg(box.text())
                   .arg(QApplication::activeModalWidget() == &box)
                   .arg(box.parentWidget() == &owner)
                   .arg(box.standardButtons() == QMessageBox::Ok);
        // Ends the modal run; without it Show would not return.
        box.accept();
    });
    DialogMessageBox().Show(&owner, static_cast<DialogNotice::Icon>(icon), caption,
                            "Line one.\nLine two.");
    // Exactly one box was answered, so an empty or stale string cannot pass as a result.
    QCOMPARE(user.Answered(), 1);
    QCOMPARE(seen, QStringLiteral("%1|%2|Line one.\nLine two.|1|1|1").arg(title).arg(shownIcon));
}

void TestBoardActions::simulatedBoardShowsItsNewSettingsAfterTheRescan() {
    using namespace std::chrono_literals;
    // The simulator and the actions are not connected: the test carries the bytes between them by
    // hand, so no socket is involved.
    sim::Responder board(sim::BoardSet({sim::SimBoard{Board{}.Record(), false}}), {});
    const Ipv4Endpoint scanner{0x7F000001u, 40000};
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    // A whole scan in one step: the request goes in, and the first reply is decoded to a record.
    // at(0) throws if the board gave no answer.
    const auto scan = [&](TimePoint now) {
        const sim::Response r = board.HandleDatagram(request, scanner, now);
        return *DecodeReply(r.datagrams.at(0).bytes).packet;
    };
    // Time is passed in as an argument, so the seconds below are computed and the test does not
    // wait for them.
    const TimePoint t0{};

    Flow f;
    QStringList shown;
    // One user for three dialogs: it notes down what an Information dialog shows and fills in the
    // Configure dialog.
    f.user = [&](QDialog& dialog) {
        if (qobject_cast<InformationDialog*>(&dialog)) {
            shown << dialog.findChild<QLineEdit*>("ctlDeviceName")->text() + " " +
                         dialog.findChild<IpAddressEdit*>("ctlIpAddress")->Text() + " " +
                         dialog.findChild<QLineEdit*>("ctlTcpPort")->text() + " " +
                         dialog.findChild<QLineEdit*>("ctlBaud")->text();
            PressOk(dialog);
        } else {
            // Index 4 is the 19200 expected at the end.
            Entries{"10.0.0.7", "255.0.0.0", "10.0.0.1", false, "Renamed", "4001", 4}(dialog);
        }
    };
    f.actions.ShowInformation(scan(t0));
    QCOMPARE(f.actions.Configure(scan(t0)), ConfigureOutcome::Sent);
    // Delivers the very bytes the action sent, so the command's layout is checked against the
    // simulator's own reading of it.
    board.HandleDatagram(f.transport.sent.at(0), scanner, t0 + 1s);
    // Advances the board by exactly the delay the program waits before its rescan. If the board
    // took longer than that to apply a command, the second dialog would still show the old
    // settings.
    board.ApplyDue(t0 + 1s + Duration(BoardActions::RESCAN_DELAY_MS));
    f.actions.ShowInformation(scan(t0 + 1s + Duration(BoardActions::RESCAN_DELAY_MS)));
    QCOMPARE(shown,
             (QStringList{"Line 3 press 192.168.0.10 10001 9600", "Renamed 10.0.0.7 4001 19200"}));
}

void TestBoardActions::heldAddressIsRefusedWithABoxNamingItsMac() {
    const MacAddress plc{0x00, 0x1B, 0x1B, 0x10, 0x20, 0x30};
    // The 2 must come back in the probe request below, which ties the probe to the interface the
    // board was heard on.
    const std::vector<ScanTarget> heardOnEth0 = {{Flow::TARGET, 2, "eth0"}};
    const Entries typed{"10.0.0.7", "255.0.0.0", "10.0.0.1", false, "Line 3 press", "10001", 3};
    Flow f;
    f.prober->held[0x0A000007u] = plc;
    f.user = typed;
    const ConfigureOutcome outcome = f.actions.Configure(Board{}.Record(), heardOnEth0);
    QCOMPARE(outcome, ConfigureOutcome::AddressHeld);
    // The user can try again at once: the buttons stay enabled and, as nothing was sent, no rescan
    // is due.
    QVERIFY(!BoardActions::DisablesButtons(outcome));
    QVERIFY(!BoardActions::RescanFollows(outcome));
    QCOMPARE(f.transportsMade, 0);
    QVERIFY(f.transport.sent.empty());
    QCOMPARE(f.prober->calls.size(), std::size_t{1});
    // One call with one request: only the new address is probed, not the mask or the gateway.
    QVERIFY(f.prober->calls[0] == (std::vector<ProbeRequest>{{0x0A000007u, 2}}));
    QCOMPARE(f.notice.shown.size(), 1);
    QCOMPARE(f.notice.shown[0].caption, QString("Address in Use"));
    QCOMPARE(f.notice.shown[0].kind, RecordingNotice::Kind::Stop);
    QCOMPARE(f.notice.shown[0].text,
             QString("The address 10.0.0.7 is already in use: the device with MAC address "
                     "00-1B-1B-10-20-30 answers for it.\nNothing was sent to the board."));

    // Without CAP_NET_RAW, with the board's own address or with no interface to probe on, the
    // command goes as it did before the probe.
    Flow unpermitted;
    // The address is still marked as held, so the command goes out because of the status and not
    // because the address is free.
    unpermitted.prober->held[0x0A000007u] = plc;
    unpermitted.prober->status = ProbeResult::Status::NotPermitted;
    unpermitted.user = typed;
    QCOMPARE(unpermitted.actions.Configure(Board{}.Record(), heardOnEth0), ConfigureOutcome::Sent);
    QVERIFY(unpermitted.notice.shown.isEmpty());

    Flow kept;
    kept.prober->held[0xC0A8000Au] = plc;
    kept.user = Entries{"192.168.0.10", "255.255.255.0", "192.168.0.1", false, "X", "1", 3};
    QCOMPARE(kept.actions.Configure(Board{}.Record(), heardOnEth0), ConfigureOutcome::Sent);
    QVERIFY(kept.prober->calls.empty());

    Flow unrouted;
    unrouted.prober->held[0x0A000007u] = plc;
    unrouted.user = typed;
    // Called without scan targets, so there is no interface to name in a request and the probe is
    // left out.
    QCOMPARE(unrouted.actions.Configure(Board{}.Record()), ConfigureOutcome::Sent);
    QVERIFY(unrouted.prober->calls.empty());
}

QTEST_MAIN(TestBoardActions)
#include "BoardActionsTest.moc"
