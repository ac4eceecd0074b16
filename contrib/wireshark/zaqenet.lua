-- SPDX-License-Identifier: MIT
-- Wireshark dissector for the datagrams of ZAQENET boards on UDP port 10004: the discovery
-- request, the boards' replies and the configuration command, 117 bytes each.
--   wireshark -X lua_script:zaqenet.lua capture.pcapng
-- or put the file into a Lua plugin folder (`tshark -G folders` lists them).

local PORT = 10004
local SIZE = 117
local OP_DISCOVER = 0
local OP_CONFIGURE = 2
local DEVICE_TYPE = 201

-- Codes 0-6 name their rate; every other code reads as 115200, as on the boards.
local BAUD = { [0] = 1200, [1] = 2400, [2] = 4800, [3] = 9600, [4] = 19200, [5] = 38400,
               [6] = 57600 }
local BAUD_OTHERWISE = 115200

local zaqenet = Proto("zaqenet", "ZAQENET board protocol")

local on_off = { "On", "Off" }
local f = {
    kind = ProtoField.string("zaqenet.kind", "Kind"),
    magic = ProtoField.string("zaqenet.magic", "Magic"),
    command = ProtoField.uint16("zaqenet.command", "Command", base.DEC),
    operation = ProtoField.uint8("zaqenet.operation", "Operation", base.DEC,
                                 { [OP_DISCOVER] = "Discover", [OP_CONFIGURE] = "Configure" }),
    mac = ProtoField.ether("zaqenet.mac", "MAC address"),
    serial_number = ProtoField.string("zaqenet.serial_number", "Serial number"),
    ip_address = ProtoField.ipv4("zaqenet.ip_address", "IP address"),
    subnet_mask = ProtoField.ipv4("zaqenet.subnet_mask", "Subnet mask"),
    gateway = ProtoField.ipv4("zaqenet.gateway", "Gateway"),
    dhcp = ProtoField.bool("zaqenet.dhcp", "DHCP", base.NONE, on_off),
    firmware_version = ProtoField.string("zaqenet.firmware_version", "Firmware version"),
    firmware_date = ProtoField.string("zaqenet.firmware_date", "Firmware date"),
    device_type = ProtoField.uint32("zaqenet.device_type", "Device type", base.DEC,
                                    { [DEVICE_TYPE] = "ZAQENET" }),
    dsw = ProtoField.uint8("zaqenet.dsw", "DIP switches", base.HEX),
    dsw1 = ProtoField.bool("zaqenet.dsw.dsw1", "DSW1", 8, on_off, 0x01),
    dsw2 = ProtoField.bool("zaqenet.dsw.dsw2", "DSW2", 8, on_off, 0x02),
    dsw3 = ProtoField.bool("zaqenet.dsw.dsw3", "DSW3", 8, on_off, 0x04),
    dsw4 = ProtoField.bool("zaqenet.dsw.dsw4", "DSW4", 8, on_off, 0x08),
    device_name = ProtoField.string("zaqenet.device_name", "Device name"),
    tcp_port = ProtoField.uint16("zaqenet.tcp_port", "TCP port", base.DEC),
    baud_code = ProtoField.uint16("zaqenet.baud_code", "Baud code", base.DEC),
    baud = ProtoField.uint32("zaqenet.baud", "Baud rate", base.DEC),
    reserved = ProtoField.bytes("zaqenet.reserved", "Reserved"),
    unused = ProtoField.bytes("zaqenet.unused", "Not used in this kind of datagram"),
    data = ProtoField.bytes("zaqenet.data", "Data"),
}
zaqenet.fields = f

local e_size = ProtoExpert.new("zaqenet.size", "Not 117 bytes: a scan drops it",
                               expert.group.MALFORMED, expert.severity.WARN)
local e_cut = ProtoExpert.new("zaqenet.cut", "Cut short by the capture's snapshot length",
                              expert.group.MALFORMED, expert.severity.NOTE)
zaqenet.experts = { e_size, e_cut }

local KIND_TEXT = {
    request = "Discovery request",
    reply = "Reply",
    configuration = "Configuration command",
    command = "Command of an unknown operation",
}

-- The program sends to port 10004 and the boards answer from it; only where both ends use it
-- does the operation alone decide.
local function kind_of(pinfo, operation)
    local to_board = pinfo.dst_port == PORT
    local from_board = pinfo.src_port == PORT
    if from_board and not to_board then return "reply" end
    if operation == OP_DISCOVER then return "request" end
    if operation == OP_CONFIGURE then return "configuration" end
    if from_board then return "reply" end
    return "command"
end

-- ISO-8859-1 to UTF-8 by hand: TvbRange:string() cuts a converted text to its byte count.
local function latin1_to_utf8(raw)
    return (raw:gsub("[\128-\255]", function(c)
        local b = c:byte()
        return string.char(0xC0 + math.floor(b / 64), 0x80 + b % 64)
    end))
end

-- A text field ends at its first NUL or at the field's end; the boards write ISO-8859-1.
local function add_text(tree, field, tvb, offset, width)
    local raw = tvb(offset, width):raw()
    local text = latin1_to_utf8(raw:match("^[^\0]*"))
    tree:add(field, tvb(offset, width), text)
    return text
end

-- Control bytes and the backslash as \xNN, so that a name cannot break the Info line.
local function printable(text)
    return (text:gsub("[%c\\]", function(c) return string.format("\\x%02X", c:byte()) end))
end

local function mac_text(tvb)
    local hex = tvb(8, 6):bytes():tohex()
    return (hex:gsub("(%x%x)", "%1-"):sub(1, 17))
end

local function add_baud(tree, tvb)
    local code = tvb(85, 2):uint()
    local rate = BAUD[code] or BAUD_OTHERWISE
    tree:add(f.baud_code, tvb(85, 2)):append_text(string.format(" (%d baud)", rate))
    tree:add(f.baud, tvb(85, 2), rate):set_generated()
    return rate
end

local function add_dsw(tree, tvb)
    local item = tree:add(f.dsw, tvb(56, 1))
    for _, field in ipairs({ f.dsw1, f.dsw2, f.dsw3, f.dsw4 }) do item:add(field, tvb(56, 1)) end
end

local function dissect_reply(tree, tvb)
    tree:add(f.mac, tvb(8, 6))
    local serial = add_text(tree, f.serial_number, tvb, 14, 10)
    tree:add(f.ip_address, tvb(24, 4))
    tree:add(f.subnet_mask, tvb(28, 4))
    tree:add(f.gateway, tvb(32, 4))
    tree:add(f.dhcp, tvb(36, 1))
    add_text(tree, f.firmware_version, tvb, 37, 5)
    add_text(tree, f.firmware_date, tvb, 42, 10)
    tree:add(f.device_type, tvb(52, 4))
    add_dsw(tree, tvb)
    local name = add_text(tree, f.device_name, tvb, 57, 26)
    tree:add(f.tcp_port, tvb(83, 2))
    add_baud(tree, tvb)
    local label = tvb(52, 4):uint() == DEVICE_TYPE and "ZAQENET" or "Unknown"
    return string.format("Reply %s %s %s \"%s\" %s", mac_text(tvb), label, printable(serial),
                         printable(name), tostring(tvb(24, 4):ipv4()))
end

local function dissect_configuration(tree, tvb)
    tree:add(f.mac, tvb(8, 6))
    tree:add(f.unused, tvb(14, 10))
    tree:add(f.ip_address, tvb(24, 4))
    tree:add(f.subnet_mask, tvb(28, 4))
    tree:add(f.gateway, tvb(32, 4))
    tree:add(f.dhcp, tvb(36, 1))
    tree:add(f.unused, tvb(37, 20))
    local name = add_text(tree, f.device_name, tvb, 57, 26)
    tree:add(f.tcp_port, tvb(83, 2))
    local rate = add_baud(tree, tvb)
    local dhcp = tvb(36, 1):uint() ~= 0 and "DHCP on" or "DHCP off"
    return string.format("Configure %s: %s/%s via %s, %s, \"%s\", TCP port %d, %d baud",
                         mac_text(tvb), tostring(tvb(24, 4):ipv4()), tostring(tvb(28, 4):ipv4()),
                         tostring(tvb(32, 4):ipv4()), dhcp, printable(name), tvb(83, 2):uint(),
                         rate)
end

function zaqenet.dissector(tvb, pinfo, tree)
    local length = tvb:reported_length_remaining()
    pinfo.cols.protocol = "ZAQENET"
    local root = tree:add(zaqenet, tvb())
    if length ~= SIZE then
        root:add(f.data, tvb())
        root:add_proto_expert_info(e_size, string.format(
            "Datagram of %d bytes, not %d: a scan drops it", length, SIZE))
        pinfo.cols.info = string.format("Datagram of %d bytes (not %d)", length, SIZE)
        return length
    end

    if tvb:len() < SIZE then
        root:add(f.data, tvb())
        root:add_proto_expert_info(e_cut, string.format(
            "Only %d of the %d bytes captured", tvb:len(), SIZE))
        pinfo.cols.info = string.format("Datagram cut short by the capture (%d of %d bytes)",
                                        tvb:len(), SIZE)
        return length
    end

    local operation = tvb(6, 1):uint()
    local kind = kind_of(pinfo, operation)
    root:append_text(", " .. KIND_TEXT[kind])
    root:add(f.kind, kind):set_generated()
    root:add(f.magic, tvb(0, 4))
    root:add(f.command, tvb(4, 2))
    root:add(f.operation, tvb(6, 1))
    root:add(f.reserved, tvb(7, 1))

    local info
    if kind == "reply" then
        info = dissect_reply(root, tvb)
    elseif kind == "configuration" then
        info = dissect_configuration(root, tvb)
    else
        root:add(f.unused, tvb(8, 79))
        info = kind == "request" and KIND_TEXT.request
            or string.format("%s %d", KIND_TEXT.command, operation)
    end
    root:add(f.reserved, tvb(87, 30))
    pinfo.cols.info = info
    return length
end

DissectorTable.get("udp.port"):add(PORT, zaqenet)
