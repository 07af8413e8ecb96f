/*
 * A whole receiver session driven through the library's public interface only, the way the
 * station drives it, against the receiver simulator:
 *
 *   host_session TARNWAVE_SIM
 *
 * It starts the simulator on a pseudo-terminal, describes that port as a type-9 receiver in a
 * registry export file, and then: initialise; scan types 7, 9, 3, 8 until one finds the
 * receiver; read its entry; open; initialise the hardware; read the receiver information;
 * configure channel 0 and start it; take data packets; send a message and take its reply;
 * download the 9144-byte training area; stop the channel; watch for an unplug, pull the
 * receiver out and see the unplug reported; close; de-initialise.
 *
 * Exit status 0 when every step did what it should; otherwise the failed step is printed.
 */
#define _GNU_SOURCE
#include "rtxTarnwave32.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Room for 254 records of 36 bytes: 254 * 36 = 9144. The scenario fills two of them. */
#define TRAINING_AREA 9144

/* These are global so that cleanup can run from any failed step. An empty g_dir means that there
   is no folder to remove. */
static char g_dir[256];
/* Stays at -1 while no simulator runs. cleanup tests for a value above 0 because kill with -1
   would signal every process the user may signal. */
static pid_t g_simulator = -1;
static int g_failures = 0;

/* Waiting for the simulator reaps it and makes sure that it has ended before its folder, with the
   port link and the control socket, is deleted. */
static void cleanup(void)
{
    if (g_simulator > 0) {
        kill(g_simulator, SIGTERM);
        waitpid(g_simulator, NULL, 0);
        g_simulator = -1;
    }
    if (g_dir[0]) {
        char command[512];
        snprintf(command, sizeof command, "rm -rf '%s'", g_dir);
        if (system(command) != 0)
            fprintf(stderr, "could not remove %s\n", g_dir);
    }
}

/* Records a failure and goes on, so one run can show several failed steps. The message is printed
   for successes too, which is why the formats state the values that were found. */
static void check(int ok, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fprintf(stderr, ok ? "ok     " : "FAILED ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    if (!ok)
        ++g_failures;
}

/* Fatal: the rest of the session depends on this step. */
static void require(int ok, const char* what)
{
    check(ok, "%s", what);
    if (!ok) {
        /* The session is closed before the simulator is stopped, so the library lets go of the
           port while its other end still exists. Steps before the initialisation come through here
           as well, and the result is not looked at. */
        rtxDll_DeInitialize();
        cleanup();
        exit(1);
    }
}

static double now_seconds(void)
{
    struct timespec t;
    /* The monotonic clock only serves to measure intervals, so changes of the system time do not
       move the deadlines. */
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void pause_ms(int ms)
{
    /* Whole seconds are split off because nanosleep refuses a nanosecond part of 1e9 or more: 1500
       ms becomes 1 s and 500,000,000 ns. */
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static int write_file(const char* path, const char* text)
{
    FILE* f = fopen(path, "w");
    if (!f)
        return 0;
    int ok = fputs(text, f) >= 0;
    /* Buffered text may fail to reach the disk only at fclose, so its result counts too. fclose
       stands first in the condition so that the file is closed even when fputs failed. */
    return fclose(f) == 0 && ok;
}

/* Starts the simulator and waits for its "ready PATH" line. */
static int start_simulator(const char* program, const char* link, const char* control, const char* scenario)
{
    int out[2];
    if (pipe(out) != 0)
        return 0;
    g_simulator = fork();
    if (g_simulator < 0)
        return 0;
    if (g_simulator == 0) {
        /* The child's standard output becomes the pipe, through which the parent reads the ready
           line. */
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program, program, "--link", link, "--control", control, "--scenario", scenario, (char*)NULL);
        /* Reached only if execl fails. _exit leaves without flushing stdio buffers copied from the
           parent; the pipe then closes and the parent sees the end of the stream. */
        _exit(127);
    }
    /* The parent has to give up its copy of the write end, or read would never report the end of
       the stream after the simulator dies. */
    close(out[1]);
    char line[512];
    size_t used = 0;
    const double deadline = now_seconds() + 10.0;
    /* poll waits at most 100 ms, so the deadline is checked regularly even when the simulator
       stays silent. One byte of the buffer is kept for the terminating NUL. */
    while (now_seconds() < deadline && used < sizeof line - 1) {
        struct pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t got = read(out[0], line + used, 1);
        if (got <= 0)
            break;
        /* The first complete line decides: if it does not begin with "ready ", the start counts as
           failed without waiting for more output. */
        if (line[used] == '\n') {
            line[used] = '\0';
            close(out[0]);
            return strncmp(line, "ready ", 6) == 0;
        }
        ++used;
    }
    close(out[0]);
    return 0;
}

/* A Unix socket address for path; 0 when the path does not fit. */
static int unix_address(struct sockaddr_un* address, const char* path)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    /* The path needs room for its NUL as well, so one that fills sun_path exactly is refused, not
       cut short. */
    if (strlen(path) >= sizeof address->sun_path)
        return 0;
    memcpy(address->sun_path, path, strlen(path) + 1);
    return 1;
}

/* One control command; the answer line goes to answer (without the new line). */
static int simulator_command(const char* control, const char* command, char* answer, size_t capacity)
{
    struct sockaddr_un address;
    if (!unix_address(&address, control))
        return 0;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    char line[256];
    /* The new line ends the command for the simulator, so callers pass the command without it. */
    snprintf(line, sizeof line, "%s\n", command);
    if (write(fd, line, strlen(line)) != (ssize_t)strlen(line)) {
        close(fd);
        return 0;
    }
    size_t used = 0;
    /* Reading stops at the new line, at the end of the stream, on an error or when only the place
       for the NUL is left. The answer is therefore terminated in each case, and a longer one is
       cut. The capacity must be at least 1. */
    while (used < capacity - 1) {
        ssize_t got = read(fd, answer + used, 1);
        if (got <= 0)
            break;
        if (answer[used] == '\n')
            break;
        ++used;
    }
    answer[used] = '\0';
    close(fd);
    /* An answer that does not begin with "ok" counts as a failed command; its text stays in the
       buffer for the caller. */
    return strncmp(answer, "ok", 2) == 0;
}

/* The kernel's words for the removal of USB device 1-1.4, sent to the detector's socket. */
static int send_removal(const char* socketPath)
{
    /* The last component must match the instance key 1-1.4 in the registry export written by main,
       which ties the event to the watched receiver. */
    static const char devpath[] = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
    char text[512];
    size_t n = 0;
    const char* fields[] = {"ACTION=remove", "SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=2047/8bb/100"};
    /* snprintf returns the length without the NUL it writes. Adding 1 keeps that NUL in the
       message as the end of the field, and the next field starts right after it. */
    n += (size_t)snprintf(text + n, sizeof text - n, "remove@%s", devpath) + 1;
    n += (size_t)snprintf(text + n, sizeof text - n, "DEVPATH=%s", devpath) + 1;
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        n += (size_t)snprintf(text + n, sizeof text - n, "%s", fields[i]) + 1;
    struct sockaddr_un address;
    if (!unix_address(&address, socketPath))
        return 0;
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ssize_t sent = sendto(fd, text, n, 0, (struct sockaddr*)&address, sizeof address);
    close(fd);
    return sent == (ssize_t)n;
}

/* Both letter cases are accepted, so 'B' and 'b' give 11. Any other character gives -1. */
static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* main checks many of these values again, so the two have to change together. Profile 190 is the
   0xBE of the receive mode, the Oxlet versions 3.1 and 2.9 come back in the message reply, and the
   two trainings make up the 72 bytes of the dump. */
static const char* kScenario =
    "{\n"
    "  \"name\": \"host session\",\n"
    "  \"receiver\": {\"channels\": 8, \"profile\": 190, \"radio_id\": \"0x5A0B17\", \"descriptor\": 1,\n"
    "               \"serial_number\": \"0x0F4240\", \"software_revision\": \"0x0212\",\n"
    "               \"hardware_revision\": \"0x0103\", \"startup_notice\": false},\n"
    "  \"oxlet\": {\"present\": true, \"in_range\": true, \"serial_number\": 7300451,\n"
    "            \"hardware_version\": \"3.1\", \"software_version\": \"2.9\",\n"
    "            \"trainings\": [\n"
    "      {\"number\": 1, \"week\": 1, \"start\": \"2026-11-16 18:30:00\", \"hr_avg\": 138, \"hr_max\": 162,\n"
    "       \"time_below\": 240, \"time_in\": 2460, \"time_above\": 180, \"energy\": 468,\n"
    "       \"activities\": [{\"code\": 1, \"points\": 95}, {\"code\": 2, \"points\": 40}]},\n"
    "      {\"number\": 2, \"week\": 1, \"start\": \"2026-11-18 07:15:00\", \"hr_avg\": 132, \"hr_max\": 151,\n"
    "       \"time_below\": 300, \"time_in\": 2520, \"time_above\": 60, \"energy\": 402,\n"
    "       \"activities\": [{\"code\": 2, \"points\": 120}]}]},\n"
    "  \"pacing\": {\"link_delay_ms\": 50, \"packet_interval_ms\": 50, \"reply_latency_ms\": 10,\n"
    "             \"chunk_interval_ms\": 1, \"download_full_length\": true}\n"
    "}\n";

int main(int argc, char** argv)
{
    /* Status 2 means that the session never began, because of wrong usage or no temporary folder.
       Status 1 means that a step failed. */
    if (argc != 2) {
        fprintf(stderr, "usage: %s TARNWAVE_SIM\n", argv[0]);
        return 2;
    }
    snprintf(g_dir, sizeof g_dir, "/tmp/rtx-host-XXXXXX");
    if (!mkdtemp(g_dir)) {
        g_dir[0] = '\0';
        return 2;
    }
    /* The folder path takes at most 255 characters, so 320 bytes leave room for the longest name
       added to it, "/scenario.json". */
    char link[320], control[320], scenario[320], registry[320], events[320];
    snprintf(link, sizeof link, "%s/tty", g_dir);
    snprintf(control, sizeof control, "%s/ctl", g_dir);
    snprintf(scenario, sizeof scenario, "%s/scenario.json", g_dir);
    snprintf(registry, sizeof registry, "%s/machine.reg", g_dir);
    snprintf(events, sizeof events, "%s/events", g_dir);

    /* The scenario has to be on disk before the simulator starts, since its path is handed over on
       the command line. */
    require(write_file(scenario, kScenario), "scenario written");
    require(start_simulator(argv[1], link, control, scenario), "simulator ready");

    /* The machine: one type-9 receiver, USB device 1-1.4, on the simulator's port. */
    char machine[2048];
    /* The link path serves as the port name in both places, so the library opens the simulator's
       terminal through the link. Inside quoted values the backslashes are doubled for the registry
       format and again for C. */
    snprintf(
        machine, sizeof machine,
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
        "\"\\\\Device\\\\ttyACM0\"=\"%s\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2047&PID_08BB\\1-1.4]\r\n"
        "\"DeviceDesc\"=\"Tarnwave USB Receiver\"\r\n"
        "\"LocationInformation\"=\"Port_#0004.Hub_#1-1\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2047&PID_08BB\\1-1.4\\Device Parameters]\r\n"
        "\"PortName\"=\"%s\"\r\n"
        "\"SymbolicName\"=\"\\\\??\\\\USB#VID_2047&PID_08BB#1-1.4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\"\r\n",
        link, link);
    require(write_file(registry, machine), "registry export written");
    /* Both variables are set before rtxDll_Initialize, so the session sees them from its start. */
    setenv("RTX_REGISTRY_FILE", registry, 1);
    setenv("RTX_UEVENT_SOCKET", events, 1);

    require(rtxDll_GetVersion() == 0x0212, "version 2.12");
    require(rtxDll_Initialize(), "initialise");

    /* Find the receiver as the station does: 7, 9, 3, 8 until one finds it. */
    const uint16_t types[] = {7, 9, 3, 8};
    uint32_t count = 0;
    uint16_t found = 0;
    /* A scan that finds nothing still has to succeed, so only a nonzero count ends the search.
       With this registry type 7 gives 0 and type 9 gives 1, and types 3 and 8 are not tried. */
    for (size_t i = 0; i < sizeof types / sizeof types[0] && count == 0; ++i) {
        require(rtxInterface_ScanForDevices(types[i], &count), "scan");
        if (count)
            found = types[i];
    }
    check(found == 9 && count == 1, "scan: one receiver of type 9 (type %u, count %u)", found, count);

    rtxUsbDeviceInfo usb;
    require(rtxInterface_GetInfo(0, &usb), "device entry");
    check(usb.DeviceType == 9 && strcmp(usb.PortName, link) == 0 && strcmp(usb.SerialNumber, "1-1.4") == 0
              && usb.Vid == 0x2047 && usb.Pid == 0x08BB && strcmp(usb.DevDescr, "Tarnwave USB Receiver") == 0,
          "device entry: type %u, port %s, serial %s, %04X:%04X", usb.DeviceType, usb.PortName, usb.SerialNumber,
          usb.Vid, usb.Pid);

    require(rtxDevice_Open(usb.PortName), "open");
    check(rtxDevice_IsOpen(), "open flag");

    uint8_t channels = 0;
    require(rtxDevice_InitHardware(&channels), "initialise hardware");
    check(channels == 8, "receiver has 8 channels (%u)", channels);

    rtxDevInfo info;
    /* Fields that the library does not fill stay 0 and then fail the comparison, where unset
       memory could hold anything. */
    memset(&info, 0, sizeof info);
    require(rtxDevice_GetInfo(&info), "receiver information");
    check(info.MaxChannels == 8 && info.Profile == 190 && info.ID == 0x5A0B17 && info.Descriptor == 1
              && info.SerialNumber == 0x0F4240 && info.SwRev == 0x0212 && info.HwRev == 0x0103,
          "receiver information: %u channels, profile %u, id %06X, serial %06X, sw %04X, hw %04X", info.MaxChannels,
          info.Profile, (unsigned)info.ID, (unsigned)info.SerialNumber, info.SwRev, info.HwRev);

    /* 0xBE is 190, the profile in the scenario. */
    const rtxRxModeEntry mode = {1, 0xBE};
    check(rtxConfig_RxMode(1, &mode, 1), "receive mode {1, 0xBE}");
    check(rtxConfig_SearchTimeout(30), "search time-out");
    check(rtxConfig_LinkFailureLimit(4), "link failure limit");
    /* The receiver has 8 channels, so 200 lies out of range. The refusal must not disturb the
       start of channel 0 that follows. */
    check(!rtxRX_ChannelStart(200), "channel 200 refused");
    require(rtxRX_ChannelStart(0), "start channel 0");

    /* Data packets of the Oxlet on channel 0. */
    int packets = 0;
    double deadline = now_seconds() + 10.0;
    while (packets < 3 && now_seconds() < deadline) {
        uint16_t flags = 0;
        /* A failed state query is treated like an empty queue: wait 5 ms and ask again until the
           deadline. */
        if (!rtxRX_GetState(&flags) || !(flags & RTX_RX_DATA_WAITING)) {
            pause_ms(5);
            continue;
        }
        uint8_t ch, kind, first, second, data[5];
        /* Several packets may be waiting behind one flag, so the queue is read until it is empty.
           Only packets of kind 0 on channel 0 are counted, and the total can go beyond 3. */
        while (rtxRX_GetData(&ch, &kind, &first, &second, data))
            if (ch == 0 && kind == 0)
                ++packets;
    }
    check(packets >= 3, "data packets on channel 0 (%d)", packets);

    /* A message (version request) and its reply. */
    const uint8_t versionRequest[5] = {0, 0, 0, 0, 16};
    require(rtxRX_ChannelSendMessage(0, 3, versionRequest), "send message");
    int replied = 0;
    deadline = now_seconds() + 10.0;
    while (!replied && now_seconds() < deadline) {
        uint8_t ch, status, code, length, data[48];
        if (rtxRX_GetMessageData(&ch, &status, &code, &length, data)) {
            /* Other message events may arrive before the reply. They are taken from the queue and
               passed over, and the loop reads on without a pause. */
            if (ch == 0 && status == 3 && code == 3) {
                replied = 1;
                /* The minor number comes before the major one in each pair: bytes 1, 3 are
                   hardware 3.1 and bytes 9, 2 are software 2.9, as the scenario sets them. */
                check(length >= 4 && data[0] == 1 && data[1] == 3 && data[2] == 9 && data[3] == 2,
                      "version reply: hardware %u.%u, software %u.%u", data[1], data[0], data[3], data[2]);
            }
        } else {
            pause_ms(5);
        }
    }
    check(replied, "message reply");

    /* The training area, 9144 bytes, compared with what the simulated Oxlet holds. */
    static uint8_t area[TRAINING_AREA];
    memset(area, 0, sizeof area);
    require(rtxRX_ChannelRequestDownload(0, 0, 0, TRAINING_AREA), "request download");
    uint8_t lastStatus = 0;
    uint32_t received = 0;
    deadline = now_seconds() + 30.0;
    /* Progress reports pass through here until status 3 or 4 arrives. Status 3 is the one that the
       check below accepts; 4 ends the wait early and makes it fail. */
    while (lastStatus != 3 && lastStatus != 4 && now_seconds() < deadline) {
        uint8_t ch, status, tag;
        /* The size goes in as the room in area and comes back as the number of bytes delivered, so
           it is set again on each turn. Otherwise a first partial result would shrink the room
           offered to the next call. */
        uint32_t start, size = sizeof area;
        if (rtxRX_GetDownload(&ch, &status, &tag, &start, &size, area)) {
            lastStatus = status;
            received = size;
        } else {
            pause_ms(2);
        }
    }
    check(lastStatus == 3 && received == TRAINING_AREA, "download complete (status %u, %u bytes)", lastStatus,
          (unsigned)received);

    /* Each byte takes two hexadecimal digits; the other 64 characters are for the "ok " in front
       and the NUL. */
    static char answer[2 * TRAINING_AREA + 64];
    require(simulator_command(control, "dump trainings hex", answer, sizeof answer), "simulator: dump trainings");
    static uint8_t expected[TRAINING_AREA];
    memset(expected, 0xFF, sizeof expected); /* unused record slots read as erased memory */
    size_t records = 0;
    /* The digits start after the three characters of "ok ". Testing both characters of a pair
       keeps the loop from reading past the end of the text. The pair "8A" gives 8 * 16 + 10 = 138. */
    for (const char* p = answer + 3; p[0] && p[1] && records < TRAINING_AREA; p += 2)
        expected[records++] = (uint8_t)(hex_value(p[0]) * 16 + hex_value(p[1]));
    check(records == 72, "simulator holds two 36-byte trainings (%zu bytes)", records);
    /* The whole area is compared, so the 9072 bytes after the two trainings must have arrived as
       0xFF. The area was cleared to 0 before the download, so bytes that were never written would
       show up here. */
    check(memcmp(area, expected, sizeof area) == 0, "downloaded bytes equal the Oxlet's training area");

    check(rtxRX_ChannelStop(0), "stop channel 0");

    /* Unplug while open: watch, pull the receiver out, the kernel reports the removal. */
    require(rtxInterface_UnplugDetectionStart(usb.PortName), "watch for unplug");
    check(!rtxInterface_UnplugDetected(), "no unplug yet");
    require(simulator_command(control, "unplug", answer, sizeof answer), "simulator: unplug");
    /* The simulator drops the port first and the removal message follows, so the library meets a
       port that is already dead when the event arrives. */
    require(send_removal(events), "removal event sent");
    int unplugged = 0;
    deadline = now_seconds() + 10.0;
    /* No pause is needed in this loop, because each query waits briefly for an event by itself. */
    while (!unplugged && now_seconds() < deadline)
        unplugged = rtxInterface_UnplugDetected();
    check(unplugged, "unplug reported");
    /* The first true answer used up the report, so the same removal must not be seen again. */
    check(!rtxInterface_UnplugDetected(), "unplug reported once");

    rtxDevice_Close(); /* the port is gone; closing tidies up whatever the result */
    check(!rtxDevice_IsOpen(), "closed");
    check(rtxDll_DeInitialize(), "de-initialise");
    check(!rtxDll_IsInitialized(), "not initialised");

    cleanup();
    /* The success text has no conversion, and printf then ignores the extra argument. */
    fprintf(stderr, g_failures ? "%d step(s) failed\n" : "session complete\n", g_failures);
    return g_failures ? 1 : 0;
}
