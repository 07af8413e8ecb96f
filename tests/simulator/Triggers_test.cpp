// Triggers: a control command that runs the moment a given frame crosses the line, and the
// hold that keeps the host waiting inside one step. The reliability campaign places its faults
// with them.
#include "sim_fixture.h"

namespace simtest {
namespace {

// Sets up a linked Oxlet with a download of known size, and gives two views of that download: what
// the host received, and what the simulator's log says was written.
class Triggers : public SimulatorTest {
protected:
    // Five stored trainings: 180 bytes, four chunks at 0, 48, 96 and 144.
    void startLinked()
    {
        // Five trainings in 180 bytes make 36 bytes each, so the last chunk, at 144, is a short
        // one of 36 bytes. Changing the number of trainings changes the addresses the tests
        // expect.
        auto scenario = fastScenario();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 5; ++i)
            list.push_back({{"number", i + 1},
                            {"week", 1},
                            {"start", "2026-11-1" + std::to_string(i) + " 18:30:00"},
                            {"activities", {{{"code", 1}, {"points", 10}}}}});
        scenario["oxlet"]["trainings"] = list;
        // fastScenario() has 0 here. The tests need a gap between chunks in which a triggered
        // command can take effect.
        scenario["pacing"]["chunk_interval_ms"] = 5;
        start(scenario);
        open();
        link();
    }

    // Asks for the training area; the chunk addresses as they came, and the last event's status.
    std::vector<std::uint32_t> download(std::uint8_t& finalStatus)
    {
        // The acknowledgement only says that the command was taken; the download itself arrives as
        // events with code 69.
        EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
        std::vector<std::uint32_t> addresses;
        for (;;) {
            const auto e = port->expect(69);
            // A two-byte event with status 1 does not end the download, so the loop goes on.
            if (e.payload.size() == 2 && e.payload[1] == 1)
                continue;
            if (e.payload.size() <= 2) {
                // 0xFF marks an ending without a status. It also covers a timeout, where expect()
                // returns an empty frame, so the loop ends in that case too.
                finalStatus = e.payload.size() == 2 ? e.payload[1] : 0xFF;
                return addresses;
            }
            // The address is in payload bytes 2 to 4, high byte first: 00 00 30 is 48.
            addresses.push_back(be24(e.payload, 2));
        }
    }

    // Chunk events written to the host, from the frame log.
    int chunksOnTheLine()
    {
        int n = 0;
        for (const auto& e : okJson(sim->command("dump frames out json")))
            if (e.value("code", 0) == 69 && e.value("length", 0) > 2 && e.value("note", "").empty())
                ++n;
        return n;
    }
};

// A trigger reads as direction, frame code, an optional test on one payload byte, a count, and the
// command to run. In "28:1=3 2", payload byte 1 must be 3 and the second such frame fires.
// message() puts the channel in byte 0 and the message code in byte 1.
TEST_F(Triggers, AMessageTriggerHitsThatVeryMessageAndOnlyTheCountedOne)
{
    struct Case {
        const char* trigger;
        // Outcome of three version requests in a row: true = answered, false = failed.
        std::vector<bool> answered;
    };
    const std::vector<Case> cases = {
        {"on in 28:1=3 1 fail-messages 1", {false, true, true}},
        {"on in 28:1=3 2 fail-messages 1", {true, false, true}},
        {"on in 28 3 fail-messages 1", {true, true, false}},
        {"on in * 2 fail-messages 1", {true, false, true}},
        // Another message code never counts.
        {"on in 28:1=34 1 fail-messages 1", {true, true, true}},
    };
    startLinked();
    // The cases share one linked session, so each must leave no trigger or fault behind for the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        const auto armed = sim->command(c.trigger);
        ASSERT_EQ(armed.rfind("ok ", 0), 0u) << armed;
        for (bool answered : c.answered) {
            // The command is acknowledged even when the message fails; the outcome is in the
            // event. An answer holds the scenario's versions with the minor number first: 1, 3 for
            // hardware 3.1 and 9, 2 for software 2.9.
            const auto reply = message(3, {0, 0, 0, 0, 16});
            if (answered)
                EXPECT_EQ(reply.payload, (Bytes{0, 3, 1, 3, 9, 2}));
            else
                EXPECT_EQ(reply.payload, (Bytes{0, 0}));
        }
        const auto list = okJson(sim->command("triggers"));
        ASSERT_EQ(list.size(), 1u);
        // A case that expects three answers is one whose trigger must not have fired.
        const bool shouldFire = c.answered != std::vector<bool>{true, true, true};
        EXPECT_EQ(list[0]["fired"], shouldFire);
        if (shouldFire)
            EXPECT_EQ(list[0]["answer"], "ok");
        EXPECT_EQ(sim->command("clear-faults"), "ok");
        EXPECT_EQ(sim->command("triggers"), "ok []") << "clear-faults disarms the triggers";
    }
}

TEST_F(Triggers, ADownloadChunkTriggerLandsBeforeTheNextChunk)
{
    startLinked();
    // The test on byte 1 keeps status events, whose byte 1 is 0, 1 or 2, out of the count, so the
    // 2 means the second chunk.
    const auto armed = sim->command("on out 69:1>=3 2 range out");
    ASSERT_EQ(armed, "ok 1");
    std::uint8_t status = 0xFF;
    EXPECT_EQ(download(status), (std::vector<std::uint32_t>{0, 48})) << "the Oxlet left after the second chunk";
    EXPECT_EQ(status, 0) << "the download failed";
    const auto list = okJson(sim->command("triggers"));
    EXPECT_EQ(list[0]["fired"], true);
    EXPECT_EQ(list[0]["seen"], 2);
}

// Holds back everything after the first chunk while the receiver carries on, then checks that
// release delivers the rest complete and in order.
TEST_F(Triggers, HoldKeepsTheFramesUntilReleaseAndLosesNone)
{
    startLinked();
    ASSERT_EQ(sim->command("on out 69:1>=3 1 hold"), "ok 1");
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
    EXPECT_EQ(sim->command("wait fired 1"), "ok");
    // The receiver finishes the download on its side; the host has seen one chunk only.
    EXPECT_EQ(sim->command("wait idle"), "ok");
    // The frame that fires the trigger still goes out; the hold applies to those behind it.
    EXPECT_EQ(chunksOnTheLine(), 1);
    const auto released = sim->command("release");
    ASSERT_EQ(released.rfind("ok ", 0), 0u);
    // The answer is "ok " and a number, hence the offset of 3. It is a lower bound because other
    // frames may be held as well.
    EXPECT_GE(std::stoi(released.substr(3)), 4) << "three chunks and the completion were held";
    std::vector<std::uint32_t> addresses;
    // download() would send command 30 again, so the events of the running download are read here.
    // On a timeout the empty payload makes be24() throw, which ends the loop.
    for (;;) {
        const auto e = port->expect(69);
        if (e.payload.size() == 2 && e.payload[1] == 1)
            continue;
        if (e.payload.size() == 2) {
            EXPECT_EQ(e.payload[1], 2) << "completed";
            break;
        }
        addresses.push_back(be24(e.payload, 2));
    }
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0, 48, 96, 144}));
    EXPECT_EQ(chunksOnTheLine(), 4);
}

TEST_F(Triggers, DrainedAnswersOnceTheFramesOnTheLineAreLogged)
{
    startLinked();
    // The line is slowed down after linking, so the set-up still runs at full speed.
    ASSERT_EQ(sim->command("pacing line on"), "ok");
    ASSERT_EQ(sim->command("pacing baud 1200"), "ok"); // a 48-byte chunk takes about 0.4 s on the line
    ASSERT_EQ(sim->command("on out 69:1>=3 1 hold"), "ok 1");
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
    EXPECT_EQ(sim->command("wait fired 1"), "ok");
    // The trigger has fired by now although the chunk is not in the log yet, so "wait fired" alone
    // does not tell that a frame has reached the host.
    EXPECT_EQ(chunksOnTheLine(), 0) << "the first chunk is still on its way";
    EXPECT_EQ(sim->command("wait drained"), "ok");
    EXPECT_EQ(chunksOnTheLine(), 1);
    EXPECT_EQ(sim->command("release").rfind("ok ", 0), 0u);
}

// No host opens the port, as the control command has to refuse these lines while reading them.
TEST_F(Triggers, BadTriggersAreRefused)
{
    start();
    // Each line breaks one rule, among them a missing command, an unknown direction, a code or
    // value above 255, a byte index of 64 where a full payload ends at 63, a count of 0, and a
    // wait or another trigger as the command to run. The last two lines wait for a trigger that
    // was not armed, or name none.
    const std::vector<std::string> bad = {
        "on",
        "on in 28 1",
        "on sideways 28 1 range out",
        "on in 300 1 range out",
        "on in 28:1 1 range out",
        "on in 28:64=1 1 range out",
        "on in 28:1=300 1 range out",
        "on in 28 0 range out",
        "on in 28 1 wait idle",
        "on in 28 1 on in 28 1 hold",
        "wait fired 7",
        "wait fired",
    };
    for (const auto& line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(sim->command(line).rfind("error", 0), 0u);
    }
    // A refused line must not leave a half-made trigger armed.
    EXPECT_EQ(sim->command("triggers"), "ok []");
}

} // namespace
} // namespace simtest
