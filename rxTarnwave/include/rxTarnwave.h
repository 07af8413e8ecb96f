/*
 * rxTarnwave: library for the Tarnwave heart-rate receiver, which receives chest belts on up
 * to 126 channels.
 *
 * The host opens the receiver's port, initialises it, assigns belt ids to channels, starts the
 * channels, then calls TW_UpdateHardware regularly and reads each channel's newest heart rate
 * and beat interval.
 *
 * Port names: "COMn" (the n-th serial port, /dev/ttyS(n-1)), a device path such as
 * "/dev/ttyUSB0", or any other text, which names a receiver behind an FTDI USB bridge by its
 * description (by its serial number when the baud rate given is 999999). A bridge receiver that
 * is unplugged and plugged back is reopened and set up again by the library.
 *
 * Calls from several threads are serialised. bool is one byte.
 */
#ifndef RXTARNWAVE_H
#define RXTARNWAVE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Baud rate that asks for a bridge device to be opened by its serial number. */
#define TW_OPEN_BY_SERIAL_NUMBER 999999u

/* Heart-rate states besides the receiver's own status byte. */
#define TW_HR_STATE_NO_HEARTRATE 2
#define TW_HR_STATE_SPECIAL 3

/* Beat interval statuses (values of 8 and less); larger values are milliseconds. */
#define TW_BEAT_NO_HEARTRATE 2
#define TW_BEAT_SPECIAL 3
#define TW_BEAT_NONE 5
#define TW_BEAT_FIRST 6

bool TW_OpenCOM(const char* port, uint32_t baudRate, uint32_t receiveTimeoutMs, bool rts, bool dtr);
void TW_CloseCOM(void);
bool TW_InitHardware(void);
bool TW_UpdateHardware(void);
uint16_t TW_GetErrorState(void);
bool TW_SetTestMode(bool on, uint8_t mode);
bool TW_SetID(uint8_t channel, uint16_t id);
bool TW_GetID(uint8_t channel, uint16_t* id);
bool TW_SetID24(uint8_t channel, uint32_t id);
bool TW_GetID24(uint8_t channel, uint32_t* id);
bool TW_StartChannel(uint8_t channel);
bool TW_StopChannel(uint8_t channel);
bool TW_GetAverageHeartrate(uint8_t channel, uint16_t* state, uint16_t* heartRate);
bool TW_GetHeartbeat(uint8_t channel, uint32_t* interval);
bool TW_SetPowerdownDelay(uint16_t delay);
uint16_t TW_GetNumberOfChannels(void);
bool TW_GetHWRev(uint16_t* revision);
bool TW_GetSWRev(uint16_t* revision);
bool TW_GetSubID(uint8_t channel, uint8_t* subId);
bool TW_SetSubID(uint8_t channel, uint8_t subId);
bool TW_GetSerialNumber(uint32_t* serialNumber);

#ifdef __cplusplus
}
#endif

#endif
