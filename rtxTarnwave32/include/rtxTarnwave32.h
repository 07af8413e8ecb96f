/*
 * rtxTarnwave32: receiver interface library for Tarnwave USB radio receivers.
 *
 * A host finds a receiver by device type, opens its serial port, configures it, works its
 * radio channels and takes what the receiver reports by polling. Every function returns
 * false (or a count of 0) on failure; there are no error codes.
 *
 * Calling order:
 *   1. rtxDll_Initialize once.
 *   2. rtxInterface_ScanForDevices with a device-type code (a host may try several in turn,
 *      for example 7, 9, 3, 8, until the count is not 0).
 *   3. rtxInterface_GetInfo for the device wanted (index 0 for the first).
 *   4. rtxDevice_Open with the record's PortName.
 *   5. rtxDevice_InitHardware, rtxDevice_GetInfo, then the rtxConfig_ functions.
 *   6. Channel work: rtxRX_ChannelStart, poll rtxRX_GetState and take what it announces with
 *      rtxRX_GetData, rtxRX_GetMessageData and rtxRX_GetDownload; send messages; stop and
 *      clear the channel.
 *   7. Optionally, while open: rtxInterface_UnplugDetectionStart with the port name, and
 *      rtxInterface_UnplugDetected polled.
 *   8. rtxDevice_Close, then rtxDll_DeInitialize.
 *
 * Threads: call the functions from one thread at a time (a user-interface thread, say). The
 * library runs two threads of its own, one reading the receiver and one watching for the
 * receiver being unplugged.
 *
 * Every buffer and record passed in belongs to the caller. A null pointer where the library
 * needs storage makes the call return false.
 *
 * bool is one byte: 0 false, 1 true. Channel numbers run from 0 to 199; 255 means all channels
 * where a function says so; 200 to 254 are refused.
 *
 * On Linux a port name is a device path ("/dev/ttyACM0"). Environment:
 *   RTX_REGISTRY_FILE  describe the machine's receivers in a Windows registry export file
 *                      instead of reading sysfs (tests, demonstrations);
 *   RTX_SYSFS_ROOT     read sysfs from another root (default "/sys");
 *   RTX_UEVENT_SOCKET  also take device events (kernel uevent text) from a Unix datagram
 *                      socket bound at this path, owner-only;
 *   RTX_LOG_FILE       append the library's log lines to this file instead of standard
 *                      error (read by rtxDll_Initialize). Repeats of one kind of line within
 *                      a second are counted, not written.
 */
#ifndef RTXTARNWAVE32_H
#define RTXTARNWAVE32_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(RTXTARNWAVE32_BUILDING)
#define RTX_API __attribute__((visibility("default")))
#else
#define RTX_API
#endif

/* Device-type codes for rtxInterface_ScanForDevices and rtxService_SetDeviceType. */
#define RTX_DEVICE_TYPE_USB_SERIAL 3      /* 2047:0921, 0451:16A6 */
#define RTX_DEVICE_TYPE_BRIDGE 7          /* 0403:DB6D, 0403:6001; announces itself after opening */
#define RTX_DEVICE_TYPE_USB_SERIAL_08B4 8 /* 2047:08B4 */
#define RTX_DEVICE_TYPE_USB_SERIAL_08BB 9 /* 2047:08BB */
#define RTX_DEVICE_TYPE_BRIDGE_DB6C 768   /* 0403:DB6C */
#define RTX_DEVICE_TYPE_BOOT_LOADER 4096  /* boot-loader devices of every product */
#define RTX_DEVICE_TYPE_BOOT_LOADER_08B3 4104
#define RTX_DEVICE_TYPE_BOOT_LOADER_08BA 4105
#define RTX_DEVICE_TYPE_ALL 65535

/* Flags of rtxRX_GetState. */
#define RTX_RX_DATA_WAITING 1
#define RTX_RX_MESSAGE_WAITING 2
#define RTX_RX_DOWNLOAD_NEWS 4

#define RTX_ALL_CHANNELS 255

/* One found receiver (1542 bytes, no padding). Strings are NUL-terminated, at most 255 characters. */
typedef struct rtxUsbDeviceInfo {
    uint16_t DeviceType;    /* device-type code it was found under */
    char PortName[256];     /* what rtxDevice_Open takes; a boot-loader device's name */
    char PhysName[256];     /* the port's symbolic device name */
    char DevDescr[256];     /* device description */
    char enumName[256];     /* empty or " " */
    char LocationName[256]; /* where on the bus the device sits */
    char SerialNumber[256]; /* device instance identifier, upper case */
    uint16_t Vid;           /* USB vendor identifier */
    uint16_t Pid;           /* USB product identifier */
} rtxUsbDeviceInfo;

/* Receiver information (20 bytes, natural alignment; padding bytes are not written).
   rtxTarnwave.h defines the same record under the same guard, so both headers can be included
   together. */
#ifndef RTX_DEVINFO_DEFINED
#define RTX_DEVINFO_DEFINED
typedef struct rtxDevInfo {
    uint8_t MaxChannels;   /* radio channels the receiver has */
    uint8_t Profile;       /* receiver profile code */
    uint32_t ID;           /* radio identifier, 24 bits used */
    uint8_t Descriptor;    /* descriptor byte */
    uint32_t SerialNumber; /* serial number, 24 bits used */
    uint16_t SwRev;        /* firmware revision */
    uint16_t HwRev;        /* hardware revision */
} rtxDevInfo;
#endif

/* One entry of the rtxConfig_RxMode table. */
typedef struct rtxRxModeEntry {
    uint8_t ChannelCount;
    uint8_t Profile;
} rtxRxModeEntry;

/* ---- library ---- */
RTX_API uint32_t rtxDll_GetVersion(void); /* 0x0212: version 2.12 */
RTX_API bool rtxDll_IsInitialized(void);
RTX_API bool rtxDll_Initialize(void);    /* a second call replaces the first session */
RTX_API bool rtxDll_DeInitialize(void);  /* always true */
RTX_API uint32_t rtxGetErrorState(void); /* always 2 */

/* ---- discovery and unplug detection ---- */
/* Sets *count to 0, then to the number of devices found; false when not initialised. */
RTX_API bool rtxInterface_ScanForDevices(uint16_t deviceType, uint32_t* count);
/* Copies device `index` of the last scan; false (record untouched) for an index not below the count. */
RTX_API bool rtxInterface_GetInfo(uint8_t index, rtxUsbDeviceInfo* info);
/* Watches the device with this port name (among devices of the last scanned type). */
RTX_API bool rtxInterface_UnplugDetectionStart(const char* portName);
/* Clears a pending unplug report; the watch stays armed. */
RTX_API bool rtxInterface_UnplugDetectionStop(void);
/* True once per removal of the watched device. */
RTX_API bool rtxInterface_UnplugDetected(void);

/* ---- device ---- */
RTX_API bool rtxDevice_Open(const char* portName);
RTX_API bool rtxDevice_IsOpen(void);
RTX_API bool rtxDevice_Close(void);
RTX_API bool rtxDevice_InitHardware(uint8_t* channelCount);
RTX_API bool rtxDevice_GetInfo(rtxDevInfo* info);

/* ---- configuration ---- */
/* entries: entryCount pairs {channel count, profile}; at most 22 entries, counts summing to at most totalChannels. */
RTX_API bool rtxConfig_RxMode(uint8_t totalChannels, const rtxRxModeEntry* entries, uint8_t entryCount);
RTX_API bool rtxConfig_TxMode(uint8_t mode, uint32_t id, uint8_t value8, uint16_t value16a, uint16_t value16b);
RTX_API bool rtxConfig_ThresholdLevel(uint8_t value);
RTX_API bool rtxConfig_LinkFailureLimit(uint8_t value);
RTX_API bool rtxConfig_SearchTimeout(uint8_t value);
RTX_API bool rtxConfig_PairingSensitivity(uint8_t value);
RTX_API bool rtxConfig_SearchRatio(uint8_t value);

/* ---- receive channels ---- */
/* Sets *flags to 0, then RTX_RX_* flags; true when any is set. */
RTX_API bool rtxRX_GetState(uint16_t* flags);
RTX_API bool rtxRX_ChannelReset(uint8_t channel); /* or RTX_ALL_CHANNELS */
RTX_API bool rtxRX_ChannelSetProfile(uint8_t channel, uint8_t profile);
RTX_API bool rtxRX_ChannelGetProfile(uint8_t channel, uint8_t* profile);
RTX_API bool rtxRX_ChannelSetID(uint8_t channel, uint32_t id);
RTX_API bool rtxRX_ChannelGetID(uint8_t channel, uint32_t* id);
RTX_API bool rtxRX_ChannelGetState(uint8_t channel, uint8_t* linkState, uint8_t* messageState, uint8_t* downloadState);
RTX_API bool rtxRX_ChannelStart(uint8_t channel); /* or RTX_ALL_CHANNELS */
RTX_API bool rtxRX_ChannelStop(uint8_t channel);  /* or RTX_ALL_CHANNELS */
RTX_API bool rtxRX_ChannelSendMessage(uint8_t channel, uint8_t messageCode, const uint8_t* data5);
RTX_API bool rtxRX_ChannelSendMessageData(uint8_t channel, uint16_t offset, uint8_t length, const uint8_t* data);
RTX_API bool rtxRX_ChannelRequestDownload(uint8_t channel, uint8_t downloadType, uint32_t startAddress,
                                          uint32_t length);
RTX_API bool rtxRX_ChannelClear(uint8_t channel); /* or RTX_ALL_CHANNELS */
/* Takes the next data record; data5 receives 5 bytes. */
RTX_API bool rtxRX_GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue, uint8_t* secondValue, uint8_t* data5);
/* Takes the next message record; data48 must hold 48 bytes. */
RTX_API bool rtxRX_GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode, uint8_t* length,
                                  uint8_t* data48);
/* Takes download news. *size: in, the capacity of data; out, the bytes received in order. data may be null. */
RTX_API bool rtxRX_GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag, uint32_t* startAddress, uint32_t* size,
                               uint8_t* data);

/* ---- transmit mode ---- */
RTX_API bool rtxTX_GetState(uint16_t* flags); /* fills the flags; always false */
RTX_API bool rtxTX_Start(void);
RTX_API bool rtxTX_Stop(void);
RTX_API bool rtxTX_WriteData(const uint8_t* data5, uint8_t length); /* length must be 5 */
RTX_API bool rtxTX_SetStandbyInfo(uint8_t standbyInfo);
RTX_API bool rtxTX_GetMessage(void);     /* always false */
RTX_API bool rtxTX_GetMessageData(void); /* always false */

/* ---- service ---- */
RTX_API bool rtxService_CfgMemWrite(uint8_t address, const uint8_t* data, uint8_t length);
RTX_API bool rtxService_CfgMemRead(uint8_t* data16, uint8_t* length);
RTX_API bool rtxService_MemoryRead(uint16_t address, uint8_t* data, uint8_t* count);
RTX_API bool rtxService_MemoryWrite(uint16_t address, const uint8_t* data, uint8_t* count);
RTX_API bool rtxService_SetDeviceType(uint16_t deviceType); /* 3, 7, 8 or 9 */
RTX_API bool rtxService_TestSendCmd(uint8_t command, const uint8_t* payload, uint8_t length);
RTX_API bool rtxService_TestModeSet(void); /* always false */
RTX_API bool rtxService_InvokeBsl(void);

#ifdef __cplusplus
}
#endif

/* The records' layouts are part of the interface. */
#ifdef __cplusplus
#include <cstddef>
#define RTX_LAYOUT_CHECK(expr, what) static_assert(expr, what)
#else
#include <stddef.h>
#define RTX_LAYOUT_CHECK(expr, what) _Static_assert(expr, what)
#endif
RTX_LAYOUT_CHECK(sizeof(bool) == 1, "bool is one byte");
RTX_LAYOUT_CHECK(sizeof(rtxUsbDeviceInfo) == 1542, "rtxUsbDeviceInfo is 1542 bytes");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, DeviceType) == 0, "DeviceType at 0");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, PortName) == 2, "PortName at 2");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, PhysName) == 258, "PhysName at 258");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, DevDescr) == 514, "DevDescr at 514");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, enumName) == 770, "enumName at 770");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, LocationName) == 1026, "LocationName at 1026");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, SerialNumber) == 1282, "SerialNumber at 1282");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, Vid) == 1538, "Vid at 1538");
RTX_LAYOUT_CHECK(offsetof(rtxUsbDeviceInfo, Pid) == 1540, "Pid at 1540");
RTX_LAYOUT_CHECK(sizeof(rtxDevInfo) == 20, "rtxDevInfo is 20 bytes");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, MaxChannels) == 0, "MaxChannels at 0");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, Profile) == 1, "Profile at 1");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, ID) == 4, "ID at 4");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, Descriptor) == 8, "Descriptor at 8");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, SerialNumber) == 12, "SerialNumber at 12");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, SwRev) == 16, "SwRev at 16");
RTX_LAYOUT_CHECK(offsetof(rtxDevInfo, HwRev) == 18, "HwRev at 18");
RTX_LAYOUT_CHECK(sizeof(rtxRxModeEntry) == 2, "rtxRxModeEntry is 2 bytes");
#undef RTX_LAYOUT_CHECK

#endif /* RTXTARNWAVE32_H */
