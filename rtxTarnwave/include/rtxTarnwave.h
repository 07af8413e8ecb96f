/*
 * rtxTarnwave: receiver library for the earlier RX/TX generation of Tarnwave USB receivers.
 *
 * The host names the port itself: "COMn" (the n-th serial port, /dev/ttyS(n-1)), "\\.\COMn"
 * (the same), a device path such as "/dev/ttyUSB0", or any other text, which is taken as the
 * description of a receiver behind an FTDI USB bridge.
 *
 * Typical use: TW_OpenCOM, TW_InitHardware, TW_ConfigRX, TWRX_ChannelStart, then call
 * TW_GetState regularly (it processes what the receiver sent) and take records with
 * TWRX_GetData, TWRX_GetMessageData and TWRX_GetDownload; TW_CloseCOM at the end.
 *
 * All functions are meant to be called from the host's thread; calls from several threads are
 * serialised. Every buffer passed in belongs to the caller. bool is one byte.
 */
#ifndef RTXTARNWAVE_H
#define RTXTARNWAVE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef RTX_DEVINFO_DEFINED
#define RTX_DEVINFO_DEFINED
/* Receiver information (20 bytes, host byte order). */
typedef struct rtxDevInfo {
    uint8_t MaxChannels;
    uint8_t Profile;
    uint32_t ID; /* 24 bits used */
    uint8_t Descriptor;
    uint32_t SerialNumber; /* 24 bits used */
    uint16_t SwRev;
    uint16_t HwRev;
} rtxDevInfo;
#endif

/* One entry of the receive configuration list given to TW_ConfigRX. */
typedef struct twRxConfigEntry {
    uint8_t ChannelCount;
    uint8_t Profile;
    struct twRxConfigEntry* Next; /* null ends the list */
} twRxConfigEntry;

/* Flags of TW_GetState. */
#define TW_STATE_DATA 1
#define TW_STATE_MESSAGE 2
#define TW_STATE_DOWNLOAD 4

uint16_t TW_GetDriverInfo(void);
bool TW_OpenCOM(const char* port, uint32_t baudRate, uint8_t rts, uint8_t dtr);
void TW_CloseCOM(void);
bool TW_InitHardware(uint8_t* channelCount);
bool TW_ConfigRX(uint8_t totalChannels, const twRxConfigEntry* first);
bool TW_ConfigTX(uint8_t mode, uint32_t id);
bool TW_GetInfo(rtxDevInfo* info);
bool TW_GetState(uint16_t* flags);
uint16_t TW_GetErrorState(void);
bool TW_SetTestMode(uint8_t mode);
bool TW_SetLinkFailureLimit(uint8_t value);
bool TW_SetSearchTimeout(uint8_t value);
bool TW_SetPairingSensitivity(uint8_t value);
bool TW_SetSearchRatio(uint8_t value);
bool TW_SetConfigMem(uint8_t address, uint8_t secondByte, uint8_t length, const uint8_t* data);

bool TWRX_ChannelReset(uint8_t channel);
bool TWRX_ChannelSetProfile(uint8_t channel, uint8_t profile);
bool TWRX_ChannelGetProfile(uint8_t channel, uint8_t* profile);
bool TWRX_ChannelSetID(uint8_t channel, uint32_t id);
bool TWRX_ChannelGetID(uint8_t channel, uint32_t* id);
bool TWRX_ChannelGetState(uint8_t channel, uint8_t* linkState, uint8_t* messageState, uint8_t* downloadState);
bool TWRX_ChannelStart(uint8_t channel);
bool TWRX_ChannelStop(uint8_t channel);
bool TWRX_ChannelSendMessage(uint8_t channel, uint8_t messageCode, const uint8_t* data5);
bool TWRX_ChannelSendMessageData(uint8_t channel, uint16_t offset, uint8_t length, const uint8_t* data);
bool TWRX_ChannelRequestDownload(uint8_t channel, uint8_t downloadType, uint32_t startAddress, uint32_t length);
bool TWRX_ChannelClear(uint8_t channel);
bool TWRX_GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue, uint8_t* secondValue, uint8_t* data5);
bool TWRX_GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode, uint8_t* length, uint8_t* data48);
bool TWRX_GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag, uint32_t* startAddress, uint32_t* size,
                      uint8_t* data);

#ifdef __cplusplus
}
#endif

#endif
