// The training download: 48-byte chunks at their addresses, then the completion; and the
// chunk faults a host must survive.
#include "sim_fixture.h"

namespace simtest {
namespace {

// Serves generated training records from the simulator and checks what a host gets back over the
// training download. One function turns an index into scenario JSON and another turns the same
// index into the 36 raw bytes, so the two formulas must change together. The fixture starts the
// simulator, opens the port and links, and its download helper then sends the request and collects
// chunks until a closing status arrives. The tests use it to check chunk addresses, reassembled
// data and armed chunk faults. The two tests that need control over timing start the download
// themselves.
nlohmann::json trainingsJson(int count)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "2026-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, 6 + i % 15, i % 60,
                      (i * 7) % 60);
        list.push_back({{"number", (i + 1) % 256},
                        {"week", 1 + i % 12},
                        {"start", start},
                        {"hr_avg", 120 + i % 40},
                        {"hr_max", 150 + i % 40},
                        {"time_below", 100 + i},
                        {"time_in", 2000 + i},
                        {"time_above", 300 + i},
                        {"energy", 70000 + i},
                        {"activities", {{{"code", 1 + i % 15}, {"points", 10 * i}}, {{"code", 2}, {"points", 5}}}}});
    }
    return list;
}

// The record layout written out by hand from the description of the 36-byte record.
Bytes expectedRecord(int i)
{
    // The zero fill is part of the expectation: bytes 2 to 5, 28, 29, 34 and 35 are never set
    // below, so a record with anything else there fails.
    Bytes r(36, 0);
    const auto le16 = [&](std::size_t at, unsigned v) {
        r[at] = static_cast<std::uint8_t>(v);
        r[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    r[0] = static_cast<std::uint8_t>((i + 1) % 256);
    r[1] = static_cast<std::uint8_t>(1 + i % 12);
    // Years count from 1900, so 2026 is stored as 126.
    r[6] = 126;
    r[7] = static_cast<std::uint8_t>(1 + i % 12);
    r[8] = static_cast<std::uint8_t>(1 + i % 28);
    r[9] = static_cast<std::uint8_t>(6 + i % 15);
    r[10] = static_cast<std::uint8_t>(i % 60);
    r[11] = static_cast<std::uint8_t>((i * 7) % 60);
    r[12] = static_cast<std::uint8_t>(120 + i % 40);
    r[13] = static_cast<std::uint8_t>(150 + i % 40);
    le16(14, 100 + i);
    le16(16, 2000 + i);
    le16(18, 300 + i);
    // Energy needs more than 16 bits and is split low half first: for i = 0, 70000 is 0x11170,
    // giving 0x1170 here and 1 in the next field.
    le16(20, (70000 + i) & 0xFFFF);
    le16(22, (70000 + i) >> 16);
    le16(24, 10 * i);
    le16(26, 5);
    le16(30, 1 + i % 15);
    le16(32, 2);
    return r;
}

class Download : public SimulatorTest {
protected:
    // Leaves the port linked and ready for a request. Line timing is off unless asked for, so only
    // the pacing test pays for real line speed.
    void startWith(int trainings, bool lineTiming = false)
    {
        auto scenario = fastScenario();
        scenario["oxlet"]["trainings"] = trainingsJson(trainings);
        scenario["pacing"]["line_timing"] = lineTiming;
        start(scenario);
        open();
        link();
    }

    // Requests the whole training area and returns the chunk addresses as they came, up to the
    // completion or failure event (whose status byte goes to `final`).
    std::vector<std::uint32_t> download(Bytes* data, std::uint8_t* finalStatus)
    {
        // The last three bytes are the length, high byte first: 0x0023B8 is 9144, which is 254
        // records of 36 bytes.
        EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
        std::vector<std::uint32_t> addresses;
        bool sawStart = false;
        for (;;) {
            const auto e = port->expect(69);
            // Without this return the reads of payload[1] below could run past the end. The
            // caller's status keeps its initial value.
            if (e.payload.size() < 2) {
                ADD_FAILURE() << "short download event";
                return addresses;
            }
            EXPECT_EQ(e.payload[0], 0) << "channel";
            // Length tells the events apart: two bytes are channel and status, anything longer is
            // a chunk. Status 1 only announces the download, so the loop goes on; any other status
            // ends it.
            if (e.payload.size() == 2 && e.payload[1] == 1) {
                sawStart = true;
                continue;
            }
            if (e.payload.size() == 2) {
                *finalStatus = e.payload[1];
                break;
            }
            EXPECT_GE(e.payload[1], 3) << "data chunk tags start at 3";
            const auto address = be24(e.payload, 2);
            addresses.push_back(address);
            // A null `data` means the caller wants only the addresses. Otherwise the buffer grows
            // but never shrinks, so chunks may come in any order: the last one of five records, 36
            // bytes at 144, makes it 180 long.
            if (data) {
                if (data->size() < address + e.payload.size() - 5)
                    data->resize(address + e.payload.size() - 5);
                std::copy(e.payload.begin() + 5, e.payload.end(), data->begin() + address);
            }
        }
        EXPECT_TRUE(sawStart) << "the download is announced before the chunks";
        return addresses;
    }
};

TEST_F(Download, All254RecordsInChunksAtTheirAddresses)
{
    startWith(254);
    Bytes data;
    // 0xFF is neither failure (0) nor completion (2), so a status that was never written cannot
    // pass the check.
    std::uint8_t final = 0xFF;
    const auto addresses = download(&data, &final);
    EXPECT_EQ(final, 2) << "completion";
    // 9144 / 48 is 190.5, so the last chunk, at 9120, holds only 24 bytes.
    ASSERT_EQ(addresses.size(), 191u) << "9144 bytes in 48-byte chunks";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        ASSERT_EQ(addresses[i], 48 * i);
    ASSERT_EQ(data.size(), 9144u);
    // Records do not line up with chunks: record 1 covers bytes 36 to 71 and so spans chunks 0 and
    // 1. Comparing whole records also proves the reassembly.
    for (int i = 0; i < 254; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Bytes(data.begin() + 36 * i, data.begin() + 36 * (i + 1)), expectedRecord(i));
    }
    // The host's frames are in the log: the request as sent.
    const std::string frames = sim->command("dump frames in hex");
    // 1E is code 30 and 08 the payload length. The check byte that ends the frame is left out of
    // the match.
    EXPECT_NE(frames.find("<D31E0800000000000023B8"), std::string::npos) << frames.substr(0, 200);
}

TEST_F(Download, OnlyStoredRecordsUnlessTheFullLengthIsAsked)
{
    startWith(5);
    Bytes data;
    std::uint8_t final = 0;
    // Five records are 180 bytes, so the fourth chunk, at 144, is 36 bytes long although 9144
    // bytes were requested.
    EXPECT_EQ(download(&data, &final), (std::vector<std::uint32_t>{0, 48, 96, 144}));
    EXPECT_EQ(final, 2);
    EXPECT_EQ(data.size(), 180u);
    EXPECT_EQ(sim->command("pacing full-length on"), "ok");
    // The buffer only grows, so it must be emptied for its size to speak for the second download.
    data.clear();
    EXPECT_EQ(download(&data, &final).size(), 191u);
    EXPECT_EQ(final, 2);
    ASSERT_EQ(data.size(), 9144u);
    EXPECT_EQ(data[180], 0xFF) << "empty record slots read as erased memory";
}

TEST_F(Download, ChunkFaultsApplyToTheNextDownloadOnly)
{
    struct Case {
        const char* command;
        std::vector<std::uint32_t> addresses;
        std::uint8_t final;
    };
    // Numbers after skip, repeat and reorder are chunk indexes, so index 2 is address 96;
    // reordering 1 swaps it with its successor. The number after lose-link-after is a count: two
    // chunks arrive, then the failure status.
    const std::vector<Case> cases = {
        {"skip-chunks 1", {0, 96, 144}, 2},        {"repeat-chunks 2", {0, 48, 96, 96, 144}, 2},
        {"reorder-chunks 1", {0, 96, 48, 144}, 2}, {"skip-chunks 0 3", {48, 96}, 2},
        {"lose-link-after 2", {0, 48}, 0},
    };
    // One simulator serves all the cases, so each must leave the link up and no fault armed for
    // the next.
    startWith(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(sim->command(c.command), "ok");
        std::uint8_t final = 0xFF;
        EXPECT_EQ(download(nullptr, &final), c.addresses);
        EXPECT_EQ(final, c.final);
        if (c.final == 0) {
            EXPECT_EQ(port->expect(67).payload, (Bytes{0, 3, 1})) << "the link went with the download";
            link();
        }
        // The next download is whole again.
        EXPECT_EQ(download(nullptr, &final), (std::vector<std::uint32_t>{0, 48, 96, 144}));
        EXPECT_EQ(final, 2);
    }
}

TEST_F(Download, LeavingRangeMidDownloadFailsIt)
{
    auto scenario = fastScenario();
    scenario["oxlet"]["trainings"] = trainingsJson(254);
    // At 5 ms apart, 191 chunks take close to a second, which leaves room for the command below to
    // land in the middle.
    scenario["pacing"]["chunk_interval_ms"] = 5;
    start(scenario);
    open();
    link();
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
    // These two events are the announcement and the first chunk, so the download is known to be
    // running before the range changes.
    port->expect(69);
    port->expect(69);
    EXPECT_EQ(sim->command("range out"), "ok");
    // Chunks may still arrive before the failure. A completion would end the loop too, and then
    // fail the comparison.
    for (;;) {
        const auto e = port->expect(69);
        if (e.payload.size() == 2) {
            EXPECT_EQ(e.payload, (Bytes{0, 0}));
            break;
        }
    }
    EXPECT_EQ(port->expect(67).payload, (Bytes{0, 3, 1}));
}

TEST_F(Download, PacedDownloadTakesAtLeastTheLineTimeOfItsFrames)
{
    startWith(254, /*lineTiming=*/true);
    port->clearSkipped();
    // Let the line drain of the link's frames first, so every byte counted below is the download's.
    EXPECT_EQ(sim->command("pacing packet-interval 100000"), "ok");
    port->expect(65);
    // Taken before the request is sent, so the measured span covers all the bytes counted and the
    // lower bound holds.
    const auto t0 = std::chrono::steady_clock::now();
    port->send(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8});
    std::size_t wireBytes = 0;
    std::size_t dataBytes = 0;
    std::chrono::steady_clock::time_point end;
    for (;;) {
        auto f = port->next(5000ms);
        ASSERT_TRUE(f) << "download did not finish";
        // Only the download's own frames: the reply and the download events.
        if (f->code == 30 || f->code == 69)
            wireBytes += f->wireBytes();
        if (f->code == 69 && f->payload.size() > 5)
            dataBytes += f->payload.size() - 5;
        // Tested after the counting above, because the completion frame takes line time as well.
        if (f->code == 69 && f->payload == Bytes{0, 2}) {
            end = f->at;
            break;
        }
    }
    EXPECT_EQ(dataBytes, 9144u);
    // Each byte costs ten bits on the line with its start and stop bits, so 11520 bytes take one
    // second at 115200 baud. The product is formed in 64 bits before the division to keep the
    // nanoseconds exact.
    const auto lineTime = std::chrono::nanoseconds(static_cast<long long>(wireBytes) * 10 * 1000000000LL / 115200);
    EXPECT_GE(end - t0, lineTime) << wireBytes << " bytes on the line";
}

} // namespace
} // namespace simtest
