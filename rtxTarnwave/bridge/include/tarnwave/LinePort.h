// One open line to a legacy receiver: a serial device or a USB bridge device.
// Both legacy receiver libraries read and write their receivers only through this interface,
// so the command layers do not care whether a tty or an FTDI bridge stands behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwave {

// Outcome of a read; the bridge distinguishes a device that vanished from other I/O failures,
// because the heart-rate library reacts differently to each.
enum class ReadStatus {
    Data,       // at least one byte was read
    NoData,     // nothing arrived within the time-out
    IoError,    // the read failed (line error, device unplugged while open)
    DeviceGone, // the device is no longer attached
};

class LinePort {
public:
    virtual ~LinePort() = default;

    // Waits at most timeoutMs for bytes and reads what is there, up to capacity.
    virtual ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs) = 0;
    // Writes every byte or fails.
    virtual bool write(const std::uint8_t* data, std::size_t count) = 0;
    // Control lines; a line that has no modem lines (a pty) accepts the call and does nothing.
    virtual bool setDtr(bool raised) = 0;
    virtual bool setRts(bool raised) = 0;
    // Drops whatever the device has received and not yet delivered.
    virtual bool purgeReceive() = 0;
    // A device-specific transfer parameter (the bridge's latency); serial lines ignore it.
    virtual bool setTransferParameter(std::uint8_t value)
    {
        (void)value;
        return true;
    }
    virtual std::string describe() const = 0;
};

// Opens a serial device path raw 8N1 at the given baud rate, exclusively.
// Returns null and fills error when the device cannot be opened or configured.
std::unique_ptr<LinePort> openSerialLine(const std::string& path, std::uint32_t baud, std::string& error);

} // namespace tarnwave
