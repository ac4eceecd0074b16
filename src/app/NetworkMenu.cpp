// SPDX-License-Identifier: MIT
#include "app/NetworkMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QSettings>
#include <memory>

#include "app/UserNotice.h"
#include "core/wire/Ipv4.h"

namespace quorvane {

namespace {

// Builds the menu that chooses where the next scan looks, and keeps that choice across starts. The
// constructor takes the command line's target or, failing that, the stored one; Fill rebuilds the
// items from it whenever the menu is about to show; a triggered item replaces the choice and
// Remember writes it out. A choice made here is one interface, one address, or neither, which
// means all networks, so the choosing methods clear one list when they set the other.
const char* const MENU_TITLE = "Scan &networks";
const char* const INTERFACE_KEY = "scan/interface";
const char* const ADDRESS_KEY = "scan/address";
const char* const ALL_NETWORKS_ITEM = "&All networks";
const char* const ADDRESS_ITEM = "&Address...";
const char* const CHOSEN_ADDRESS_ITEM = "&Address %1...";
const char* const ADDRESS_CAPTION = "Scan an Address";
const char* const NOT_KEPT_TEXT =
    "The choice of network could not be saved in %1; it holds until the program ends.";
const char* const ADDRESS_PROMPT =
    "Send the discovery request to this address: a directed broadcast such as %1, or one "
    "board's address.";

// An empty name gives the default QSettings, whose place follows from the organization and
// application names set on QCoreApplication; any other name is the path of an INI file.
std::unique_ptr<QSettings> OpenSettings(const QString& file) {
    if (file.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

NetworkMenu::NetworkMenu(NetworkMenuServices services, TargetChoice choice, bool remembered,
                         QWidget* owner)
    : QObject(owner),
      m_services(std::move(services)),
      m_choice(std::move(choice)),
      m_owner(owner),
      m_menu(new QMenu(QString::fromLatin1(MENU_TITLE), owner)) {
    m_menu->setObjectName("networkMenu");
    connect(m_menu, &QMenu::aboutToShow, this, &NetworkMenu::Fill);
    // A target from the command line wins whole: one interface given there is enough to keep a
    // stored address from being mixed into it.
    if (!remembered || !m_choice.interfaces.empty() || !m_choice.addresses.empty()) return;
    const auto settings = OpenSettings(m_services.settingsFile);
    const QString interface = settings->value(QString::fromLatin1(INTERFACE_KEY)).toString();
    if (!interface.isEmpty()) m_choice.interfaces = {interface.toStdString()};
    // A value edited by hand into something else is no address.
    const QString address = settings->value(QString::fromLatin1(ADDRESS_KEY)).toString();
    if (const auto parsed = ParseIpv4(address.toStdString())) m_choice.addresses = {*parsed};
}

void NetworkMenu::Fill() {
    m_menu->clear();
    // The items just cleared are gone; their group would stay with the menu for good.
    qDeleteAll(m_menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    // Exclusive by default, so the interface items and the address item share a single check mark.
    auto* group = new QActionGroup(m_menu);
    const std::vector<std::string>& chosen = m_choice.interfaces;
    const std::vector<Ipv4Address>& addresses = m_choice.addresses;
    const auto add = [&](const QString& text, bool checked) {
        QAction* item = m_menu->addAction(text);
        item->setCheckable(true);
        item->setChecked(checked);
        group->addAction(item);
        return item;
    };
    // While an address is chosen no interface item is checked, not even the one for all networks,
    // although the interface list is empty then too.
    const auto addInterface = [&](const QString& text, const QString& name, bool checked) {
        QAction* item = add(text, checked && addresses.empty());
        item->setData(name);
        // The name is captured by value, because the action fires after this call and its
        // references are gone.
        connect(item, &QAction::triggered, this, [this, name] { ChooseInterface(name); });
    };
    addInterface(QString::fromLatin1(ALL_NETWORKS_ITEM), QString(), chosen.empty());
    std::vector<NetworkInterface> all;
    // Without a lister, or when it gives no list, the menu still offers all networks and the
    // address.
    if (m_services.listInterfaces) {
        if (const auto listed = m_services.listInterfaces()) all = *listed;
    }
    for (const NetworkInterface& entry : BroadcastInterfaces(all)) {
        const QString name = QString::fromStdString(entry.name);
        // Only a sole chosen interface is marked: with two names in the choice, neither of them
        // nor the item for all networks is checked.
        addInterface(name, name, chosen.size() == 1 && chosen.front() == entry.name);
    }
    m_menu->addSeparator();
    const QString addressText =
        addresses.empty() ? QString::fromLatin1(ADDRESS_ITEM)
                          : QString::fromLatin1(CHOSEN_ADDRESS_ITEM)
                                .arg(QString::fromStdString(AddressToText(addresses.front())));
    QAction* address = add(addressText, !addresses.empty());
    address->setObjectName("actionScanAddress");
    // Triggering the item checks it even when the dialog is then cancelled; the next Fill sets the
    // mark from m_choice again.
    connect(address, &QAction::triggered, this, &NetworkMenu::ChooseAddress);
}

void NetworkMenu::ChooseInterface(const QString& name) {
    m_choice.interfaces.clear();
    m_choice.addresses.clear();
    if (!name.isEmpty()) m_choice.interfaces.push_back(name.toStdString());
    Remember();
}

void NetworkMenu::ChooseAddress() {
    QInputDialog dialog(m_owner);
    dialog.setObjectName("addressDlg");
    dialog.setWindowTitle(QString::fromLatin1(ADDRESS_CAPTION));
    dialog.setLabelText(QString::fromLatin1(ADDRESS_PROMPT).arg(BROADCAST_EXAMPLE));
    if (!m_choice.addresses.empty()) {
        dialog.setTextValue(QString::fromStdString(AddressToText(m_choice.addresses.front())));
    }
    const int result = m_services.runModal ? m_services.runModal(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    const std::string typed = dialog.textValue().trimmed().toStdString();
    const std::optional<Ipv4Address> address = ParseIpv4(typed);
    if (!address) {
        // The choice stays as it was.
        m_services.notice->Warn(m_owner,
                                QString::fromStdString(NotAnIpv4Text(typed, BROADCAST_EXAMPLE)));
        return;
    }
    m_choice.interfaces.clear();
    m_choice.addresses = {*address};
    Remember();
}

void NetworkMenu::Remember() {
    const auto settings = OpenSettings(m_services.settingsFile);
    // Both keys are written each time, the unused one as an empty string, so that an earlier
    // choice cannot return at the next start. After an address replaces eth0, the interface key is
    // empty and the constructor skips it.
    settings->setValue(QString::fromLatin1(INTERFACE_KEY),
                       m_choice.interfaces.empty()
                           ? QString()
                           : QString::fromStdString(m_choice.interfaces.front()));
    settings->setValue(QString::fromLatin1(ADDRESS_KEY),
                       m_choice.addresses.empty()
                           ? QString()
                           : QString::fromStdString(AddressToText(m_choice.addresses.front())));
    // A home that cannot be written would lose the choice without a word.
    settings->sync();
    // Tells how the sync went. m_choice holds the new value either way, so the next scan follows
    // it even when saving failed.
    if (settings->status() != QSettings::NoError) {
        m_services.notice->Warn(m_owner, QString::fromLatin1(NOT_KEPT_TEXT).arg(settings->fileName()));
    }
}

}  // namespace quorvane
