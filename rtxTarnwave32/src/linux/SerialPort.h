#pragma once
// cSerialPort: one serial device opened raw and exclusively through termios. Every failure is
// recorded (flag, errno, text) in the last-failure record, which the driver keeps for its logs.
// The legacy receiver libraries open their serial lines through it too.
//
// Not thread-safe by itself: the driver holds its port lock around every call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace rtx {

// Parameter codes as the driver passes them.
constexpr int kBaudCode115200 = 19;
constexpr int kDataBitsCode8 = 3;
constexpr int kParityCodeNone = 0;
constexpr int kStopBitsCodeOne = 0;
constexpr int kFlowCodeNone = 0;

class cSerialPort {
public:
    struct Failure {
        bool failed = false;
        int systemError = 0;
        std::string text;
    };

    cSerialPort() = default;
    ~cSerialPort();
    cSerialPort(const cSerialPort&) = delete;
    cSerialPort& operator=(const cSerialPort&) = delete;

    bool Open(const std::string& portName, int baudCode, int dataBitsCode, int parityCode, int stopBitsCode,
              int flowCode);
    bool Close();
    bool IsOpen() const { return open_; }
    // Bytes in the input queue; 0 (and a recorded failure) when the query fails or the line
    // reported an error since the last query; those bytes are then read on the next call.
    std::size_t BytesWaiting();
    bool Read(uint8_t* buffer, std::size_t count, std::size_t* got);
    bool Write(const uint8_t* buffer, std::size_t count);
    // What Purge drops: what was received and not yet read, or that and what waits to be sent.
    enum class PurgeScope { Received, Both };
    bool Purge(PurgeScope scope = PurgeScope::Both);
    // Drives one modem line (TIOCM_DTR, TIOCM_RTS). A line without modem lines (a pty) takes
    // this as nothing to do, which is not a failure.
    bool SetModemLine(int line, bool raise);

    // The open descriptor (-1 when closed), for the worker's poll().
    int Descriptor() const { return fd_; }
    const Failure& LastFailure() const { return failure_; }

    // "ttyACM0" -> "/dev/ttyACM0"; a name holding a slash is already a path.
    static std::string DevicePath(const std::string& portName);
    // Baud code -> rate: 10..21 as the receiver family numbers them, any other code is the rate.
    static unsigned long BaudRateFor(int baudCode);

private:
    void RecordFailure(const char* text, int systemError);
    void ClearFailure() { failure_ = Failure{}; }
    bool Configure(int baudCode, int dataBitsCode, int parityCode, int stopBitsCode, int flowCode);
    void ReleaseDescriptor();
    bool LineErrorSinceLastLook();

    int fd_ = -1;
    bool open_ = false;
    Failure failure_;
    int baudCode_ = 0, dataBitsCode_ = 0, parityCode_ = 0, stopBitsCode_ = 0, flowCode_ = 0;
    termios original_{}; // the terminal settings as found, put back on close
    bool haveOriginal_ = false;
    uint64_t lineErrorsSeen_ = 0;
    bool haveLineErrorCount_ = false;
};

// Sets a rate that has no B-constant (56000, 128000, 256000 and others). In its own file
// because the kernel's termios2 header cannot share a file with <termios.h>.
bool SetCustomBaudRate(int fd, unsigned long rate);

} // namespace rtx
