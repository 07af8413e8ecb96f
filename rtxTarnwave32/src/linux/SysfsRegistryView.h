// A registry view synthesised from sysfs.
//
// The keys discovery reads are built from the USB devices and serial ports the kernel shows:
// - HARDWARE\DEVICEMAP\SERIALCOMM: every tty that sits on a USB interface (ttyACM, ttyUSB),
//   with its device path ("/dev/ttyACM0") as the port name;
// - SYSTEM\CurrentControlSet\Enum\USB\VID_vvvv&PID_pppp\<instance>: one key per USB device,
//   the instance being the device's sysfs name (for example "1-1.4"), with "DeviceDesc",
//   "FriendlyName", "LocationInformation" and, for a device with its own serial port,
//   "Device Parameters" holding "PortName" and "SymbolicName";
// - the FTDI bridge keys (services\Serenum, FTDIBUS and FTSER2K enumeration lists, and
//   Enum\FTDIBUS\VID_vvvv+PID_pppp+<instance><port letter>\0000) for ports of ftdi_sio;
// - services\HidUsb\Enum for devices with an interface of the HID class.
// The sysfs root is a parameter so tests can point it at a fake tree.
#pragma once

#include "../RegistryTree.h"

#include <memory>
#include <string>

namespace rtx {

std::unique_ptr<cRegistryTree> SynthesiseRegistryFromSysfs(const std::string& sysfsRoot);

} // namespace rtx
