// Bridge backend over libftdi1, loaded at run time so the libraries need nothing at build time
// and still load on machines without it (every bridge open then fails with "not found").
// Only the documented public libftdi1 calls are used; the context stays opaque.
#include "tarnwave/Bridge.h"

#include "DriverLog.h"

#include <cstdlib>
#include <dlfcn.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwave {
namespace {

struct ftdi_context; // opaque

// The libftdi1 functions in use, filled in by api(). The pointers may be called only when loaded
// is true; otherwise they are all null.
struct FtdiApi {
    ftdi_context* (*ftdi_new)();
    void (*ftdi_free)(ftdi_context*);
    int (*ftdi_usb_open_desc)(ftdi_context*, int, int, const char*, const char*);
    int (*ftdi_usb_close)(ftdi_context*);
    int (*ftdi_set_baudrate)(ftdi_context*, int);
    int (*ftdi_set_line_property)(ftdi_context*, int, int, int);
    int (*ftdi_setdtr)(ftdi_context*, int);
    int (*ftdi_setrts)(ftdi_context*, int);
    int (*ftdi_read_data)(ftdi_context*, unsigned char*, int);
    int (*ftdi_write_data)(ftdi_context*, const unsigned char*, int);
    int (*ftdi_set_latency_timer)(ftdi_context*, unsigned char);
    int (*purge_rx)(ftdi_context*); // ftdi_tciflush, or ftdi_usb_purge_rx_buffer before 1.5
    bool loaded = false;
};

// libftdi1 constants (public API): BITS_8 = 8, STOP_BIT_1 = 0, NONE = 0; open returns -3 when no
// matching device is attached.
constexpr int kBits8 = 8, kStop1 = 0, kParityNone = 0, kOpenNotFound = -3;

// Looks up one function and reports whether it exists. The pointer type comes from the field
// passed in, and dlsym cannot check it, so a wrong signature in FtdiApi shows up only when the
// function is called.
template <typename F>
bool bind(void* lib, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(::dlsym(lib, name));
    return fn != nullptr;
}

const FtdiApi& api()
{
    // Runs once, at the first call, and is thread-safe as the initialiser of a local static. A
    // failure is remembered too: a library installed later is not noticed until the process
    // restarts.
    static FtdiApi a = [] {
        FtdiApi r{};
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL
        // keeps the library's names out of the host's symbol lookup. The handle is never closed,
        // so the pointers stay valid for the life of the process.
        void* lib = ::dlopen("libftdi1.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            lib = ::dlopen("libftdi1.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return r;
        bool ok = bind(lib, "ftdi_new", r.ftdi_new) && bind(lib, "ftdi_free", r.ftdi_free)
                  && bind(lib, "ftdi_usb_open_desc", r.ftdi_usb_open_desc)
                  && bind(lib, "ftdi_usb_close", r.ftdi_usb_close)
                  && bind(lib, "ftdi_set_baudrate", r.ftdi_set_baudrate)
                  && bind(lib, "ftdi_set_line_property", r.ftdi_set_line_property)
                  && bind(lib, "ftdi_setdtr", r.ftdi_setdtr) && bind(lib, "ftdi_setrts", r.ftdi_setrts)
                  && bind(lib, "ftdi_read_data", r.ftdi_read_data) && bind(lib, "ftdi_write_data", r.ftdi_write_data)
                  && bind(lib, "ftdi_set_latency_timer", r.ftdi_set_latency_timer);
        // The newer name is tried first; only when both are absent does the library count as
        // unusable.
        if (ok && !bind(lib, "ftdi_tciflush", r.purge_rx))
            ok = bind(lib, "ftdi_usb_purge_rx_buffer", r.purge_rx);
        // A partly filled table is thrown away, so callers need to test nothing but loaded.
        if (!ok) {
            rtx::LogLibraryLine("tarnwave bridge", "libftdi1 lacks an expected function");
            return FtdiApi{};
        }
        r.loaded = true;
        return r;
    }();
    return a;
}

// An open bridge device that owns its context. It calls through api() without testing loaded,
// because FtdiBridge::open creates a line only after the library was loaded.
class FtdiLine final : public LinePort {
public:
    FtdiLine(ftdi_context* ctx, std::string key) : ctx_(ctx), key_(std::move(key)) {}
    ~FtdiLine() override
    {
        // Close comes first, since it still needs the context that ftdi_free releases.
        api().ftdi_usb_close(ctx_);
        api().ftdi_free(ctx_);
    }

    // ftdi_read_data answers 0 when nothing has arrived, so the wait is made by polling about once
    // a millisecond until bytes, an error or the deadline comes.
    ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs) override
    {
        received = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int n = api().ftdi_read_data(ctx_, buffer, static_cast<int>(capacity));
            if (n > 0) {
                received = static_cast<std::size_t>(n);
                return ReadStatus::Data;
            }
            // libusb reports a vanished device as LIBUSB_ERROR_NO_DEVICE (-4); libftdi passes
            // it on or answers -666 once the device is gone.
            if (n == -4 || n == -666)
                return ReadStatus::DeviceGone;
            // Has to follow the test for a vanished device, whose codes are negative as well: -4
            // gives DeviceGone, -1 gives IoError.
            if (n < 0)
                return ReadStatus::IoError;
            // Tested after the read, so a time-out of 0 still makes one attempt.
            if (std::chrono::steady_clock::now() >= deadline)
                return ReadStatus::NoData;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A short write counts as failure, though part of the data may have gone out: 3 of 5 bytes
    // gives false.
    bool write(const std::uint8_t* data, std::size_t count) override
    {
        return api().ftdi_write_data(ctx_, data, static_cast<int>(count)) == static_cast<int>(count);
    }
    bool setDtr(bool on) override { return api().ftdi_setdtr(ctx_, on ? 1 : 0) == 0; }
    bool setRts(bool on) override { return api().ftdi_setrts(ctx_, on ? 1 : 0) == 0; }
    bool purgeReceive() override { return api().purge_rx(ctx_) == 0; }
    bool setTransferParameter(std::uint8_t value) override
    {
        // The chip's latency timer accepts 1 to 255 ms.
        return api().ftdi_set_latency_timer(ctx_, value ? value : 1) == 0;
    }
    std::string describe() const override { return "FTDI device \"" + key_ + "\""; }

private:
    ftdi_context* ctx_;
    std::string key_;
};

// Finds devices by trying the registered id pairs in order. The id list is its only state and is
// guarded by the mutex, so ids may be registered from another thread during a search.
class FtdiBridge final : public Bridge {
public:
    std::unique_ptr<LinePort> open(const std::string& key, bool bySerialNumber, std::uint32_t baud,
                                   BridgeStatus& status) override
    {
        // Stays NotFound when the library is absent or no id matches; the other outcomes are set
        // where they arise.
        status = BridgeStatus::NotFound;
        const FtdiApi& f = api();
        if (!f.loaded)
            return nullptr;
        for (auto [vendor, product] : ids()) {
            ftdi_context* ctx = f.ftdi_new();
            if (!ctx) {
                status = BridgeStatus::IoError;
                return nullptr;
            }
            // A null description or serial number leaves that property unchecked, so just the one
            // the key stands for is compared.
            int rc = bySerialNumber ? f.ftdi_usb_open_desc(ctx, vendor, product, nullptr, key.c_str())
                                    : f.ftdi_usb_open_desc(ctx, vendor, product, key.c_str(), nullptr);
            // Only "not found" moves on to the next id. Any other error means that a matching
            // device exists but cannot be used, and ends the search with IoError.
            if (rc == kOpenNotFound) {
                f.ftdi_free(ctx);
                continue;
            }
            if (rc != 0 || f.ftdi_set_baudrate(ctx, static_cast<int>(baud)) != 0
                || f.ftdi_set_line_property(ctx, kBits8, kStop1, kParityNone) != 0) {
                // Close only what was opened: rc is 0 here when the open worked and the baud rate
                // or line format was refused.
                if (rc == 0)
                    f.ftdi_usb_close(ctx);
                f.ftdi_free(ctx);
                status = BridgeStatus::IoError;
                return nullptr;
            }
            status = BridgeStatus::Ok;
            // From here on the line owns the context and releases it in its destructor.
            return std::make_unique<FtdiLine>(ctx, key);
        }
        return nullptr;
    }

    // Opens the first device of each id and closes it again at once. Unlike open(), it goes on to
    // the next id after any error, so a device that is present but cannot be opened does not
    // count.
    bool firstDeviceAttached() override
    {
        const FtdiApi& f = api();
        if (!f.loaded)
            return false;
        for (auto [vendor, product] : ids()) {
            ftdi_context* ctx = f.ftdi_new();
            if (!ctx)
                return false;
            int rc = f.ftdi_usb_open_desc(ctx, vendor, product, nullptr, nullptr);
            if (rc == 0)
                f.ftdi_usb_close(ctx);
            f.ftdi_free(ctx);
            if (rc == 0)
                return true;
        }
        return false;
    }

    void registerDeviceId(std::uint16_t vendor, std::uint16_t product) override
    {
        std::lock_guard lock(mutex_);
        for (auto& id : ids_)
            if (id.first == vendor && id.second == product)
                return;
        // New ids go to the front and are tried before the defaults; registering A and then B
        // gives B, A, defaults. A pair already listed keeps its place.
        ids_.insert(ids_.begin(), {vendor, product});
    }

    std::string name() const override { return "libftdi1"; }

private:
    // Returns a copy, so the lock is not held during USB calls and an insertion cannot invalidate
    // a caller's loop.
    std::vector<std::pair<int, int>> ids()
    {
        std::lock_guard lock(mutex_);
        return ids_;
    }

    std::mutex mutex_;
    // FTDI's own ids of the usual single-port chips; receivers with their own product id are
    // registered by the libraries.
    std::vector<std::pair<int, int>> ids_{{0x0403, 0x6001}, {0x0403, 0x6015}, {0x0403, 0x6014}, {0x0403, 0x6010}};
};

} // namespace

// Defined in another source file, so this declaration must stay outside the unnamed namespace to
// link.
std::unique_ptr<Bridge> makeEnvironmentMappedBridge();

bool ftdiLibraryLoaded()
{
    return api().loaded;
}

// The new backend has its own id list but shares the loaded function table with the others.
std::unique_ptr<Bridge> makeFtdiBridge()
{
    return std::make_unique<FtdiBridge>();
}

Bridge& bridge()
{
    // Never destroyed: the libraries' unload handlers may still close ports after the process
    // has started running static destructors.
    static Bridge* mapped = makeEnvironmentMappedBridge().release();
    // Creating this object does not load libftdi1; that waits until api() is first called.
    static Bridge* ftdi = new FtdiBridge;
    // secure_getenv answers null in a process that runs with raised privileges, such as a
    // set-user-ID program, so the variable has no effect there.
    return ::secure_getenv("TARNWAVE_BRIDGE_MAP") ? *mapped : *ftdi;
}

} // namespace tarnwave
