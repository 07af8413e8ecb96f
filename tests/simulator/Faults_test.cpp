// Faults armed through the control socket, as a host sees them on the line.
#include <filesystem>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Arms faults with text commands on the control socket and watches their effect on the frames that
// reach the host port. The usual path is start, open and, where the radio is involved, link; then
// a command is answered with "ok" and the next frames show the fault. Several tests repeat the
// same request afterwards to prove that the fault was used up. Some also read the simulator's own
// log, status or memory, to tell what happened inside from what the host saw.
class Faults : public SimulatorTest {};

TEST_F(Faults, DropAndCorruptHitTheNextFramesOfTheGivenCodes)
{
    start();
    open();
    // Drop the next reply 22 only: the first frame the host gets is the reply to the next command.
    EXPECT_EQ(sim->command("drop 1 22"), "ok");
    // Sent without waiting, because the reply to this command is the one being dropped.
    port->send(22, {0});
    port->send(1);
    auto f = port->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 1);
    EXPECT_EQ(port->exchange(22, {0}).payload, Bytes{0xBE}) << "only one frame was dropped";

    // No code is given here, so the fault takes the next two frames whatever they are: the replies
    // to 1 and 4.
    EXPECT_EQ(sim->command("corrupt 2"), "ok");
    port->send(1);
    port->send(4);
    f = port->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 1);
    EXPECT_FALSE(f->checkOk);
    f = port->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 4);
    EXPECT_FALSE(f->checkOk);
    // The fault is used up: the next reply is whole.
    port->send(22, {0});
    f = port->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 22);
    EXPECT_TRUE(f->checkOk);

    // The log keeps frames that never reached the host, marked by a note, so the dropped reply can
    // be counted here.
    const auto out = okJson(sim->command("dump frames out json"));
    int dropped = 0, corrupted = 0;
    for (const auto& e : out) {
        // Entries without a note yield the empty string and add 0; a match adds 1.
        dropped += e.value("note", "") == "dropped";
        corrupted += e.value("note", "") == "corrupted";
    }
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(corrupted, 2);
}

TEST_F(Faults, DropCountsAcrossEventsWithoutACodeFilter)
{
    start();
    open();
    link();
    const auto first = port->expect(65);
    // The drop has to be armed before another packet leaves, or that packet would satisfy the next
    // expect.
    EXPECT_EQ(sim->command("drop 3 65"), "ok");
    const auto next = port->expect(65);
    // The sequence byte advances for dropped packets too: three lost and one received make 4. The
    // cast follows its wrap, so 254 is followed by 2.
    EXPECT_EQ(next.payload[7], static_cast<std::uint8_t>(first.payload[7] + 4)) << "three packets went missing";
}

TEST_F(Faults, DelayedRepliesArriveNoSoonerThanTheDelay)
{
    start();
    open();
    EXPECT_EQ(sim->command("delay-replies 150"), "ok");
    // Started before the command goes out, so transmission time can only lengthen the measured
    // gap, never hide a reply that came too soon.
    const auto t0 = std::chrono::steady_clock::now();
    const auto reply = port->exchange(1);
    EXPECT_EQ(reply.code, 1);
    EXPECT_GE(reply.at - t0, 150ms);
    EXPECT_EQ(sim->command("delay-replies 0"), "ok");
}

TEST_F(Faults, ErrorToTheNextCommands)
{
    start();
    open();
    EXPECT_EQ(sim->command("error-next 2"), "ok");
    // The error answer names the refused command and then gives 4. Both errors are spent on
    // different commands, which shows that they are counted, not tied to a code.
    EXPECT_EQ(port->exchange(1).payload, (Bytes{1, 4}));
    EXPECT_EQ(port->exchange(4).payload, (Bytes{4, 4}));
    EXPECT_EQ(port->exchange(1).payload, Bytes{8});
}

TEST_F(Faults, FailedMessages)
{
    start();
    open();
    link();
    EXPECT_EQ(sim->command("fail-messages"), "ok");
    // Without a number the command fails a single message; the identical one after it gets the
    // real version answer.
    EXPECT_EQ(message(3, {0, 0, 0, 0, 16}).payload, (Bytes{0, 0}));
    EXPECT_EQ(message(3, {0, 0, 0, 0, 16}).payload, (Bytes{0, 3, 1, 3, 9, 2}));
}

TEST_F(Faults, TheOxletLeavesRangeAfterTheGivenNumberOfBlockWrites)
{
    start();
    open();
    link();
    // The dump is "ok " followed by two digits per byte, so byte 0xC0 starts at character 3 + 384
    // and 48 bytes take 96 characters.
    const std::string activitiesBefore = sim->command("dump memory hex").substr(3 + 2 * 0xC0, 2 * 48);
    EXPECT_EQ(sim->command("leave-range-after-blocks 1"), "ok");
    // The first block lands; the receiver takes the second too, but the radio fails it.
    Bytes first{0, 0x00, 0x20};
    first.insert(first.end(), 48, 0x11);
    EXPECT_EQ(port->exchange(29, first).code, 29);
    Bytes second{0, 0x00, 0xC0};
    second.insert(second.end(), 48, 0x22);
    // Reply 29 only says that the receiver accepted the block. The failure on the radio follows
    // separately as event 68.
    EXPECT_EQ(port->exchange(29, second).code, 29);
    EXPECT_EQ(port->expect(68).payload, (Bytes{0, 0}));
    const auto memory = okJson(sim->command("dump memory json"));
    EXPECT_EQ(memory["targets"][0], nlohmann::json::array({0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(okJson(sim->command("status"))["oxlet"]["in_range"], false);
    EXPECT_EQ(sim->command("dump memory hex").substr(3 + 2 * 0xC0, 2 * 48), activitiesBefore)
        << "the second block never reached the Oxlet";
    // Out of range the link goes after the failure limit.
    EXPECT_EQ(port->expect(67).payload, (Bytes{0, 3, 1}));
}

TEST_F(Faults, UnplugHangsUpTheHostAndPlugBringsTheReceiverBack)
{
    start();
    open();
    link();
    EXPECT_EQ(sim->command("unplug"), "ok");
    EXPECT_TRUE(port->waitHangUp(3000ms));
    // symlink_status looks at the link itself. Following it would report a dangling link as absent
    // and hide a missed cleanup.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sim->linkPath())));
    EXPECT_EQ(okJson(sim->command("status"))["plugged"], false);
    // The old port belongs to the terminal that hung up, so it is let go before open() connects to
    // the new one.
    port.reset();

    const auto answer = sim->command("plug");
    // Only the start is compared, since the terminal's number differs from run to run.
    EXPECT_EQ(answer.rfind("ok /dev/pts/", 0), 0u) << answer;
    open();
    EXPECT_EQ(port->exchange(1).payload, Bytes{8});
    EXPECT_EQ(sim->command("plug"), "error already plugged in");
}

TEST_F(Faults, InjectedFramesGoOutAsGiven)
{
    start();
    open();
    // The simulator adds header, length and check around this code and payload; inject-raw below
    // adds nothing.
    EXPECT_EQ(sim->command("inject 67 050201"), "ok");
    auto f = port->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 67);
    EXPECT_EQ(f->payload, (Bytes{5, 2, 1}));
    EXPECT_TRUE(f->checkOk);
    // Raw bytes: a frame with a bad check, then a good one.
    EXPECT_EQ(sim->command("inject-raw D3010108DAD3010108DB"), "ok");
    f = port->next();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->checkOk);
    f = port->next();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->checkOk);
    EXPECT_EQ(f->payload, Bytes{8});
}

TEST_F(Faults, ScenarioArmsFaultsFromTheStart)
{
    auto scenario = fastScenario();
    scenario["faults"] = {{"error_commands", 1}, {"skip_chunks", {0}}, {"fail_messages", 1}};
    start(scenario);
    open();
    // The one armed error goes to the first command sent. Using it up here leaves ordinary answers
    // for link().
    EXPECT_EQ(port->exchange(1).payload, (Bytes{1, 4}));
    EXPECT_EQ(port->exchange(1).payload, Bytes{8});
    link();
    EXPECT_EQ(message(3, {0, 0, 0, 0, 16}).payload, (Bytes{0, 0}));
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
    EXPECT_EQ(port->expect(69).payload, (Bytes{0, 1}));
    const auto chunk = port->expect(69);
    EXPECT_EQ(be24(chunk.payload, 2), 48u) << "chunk 0 was left out";
    EXPECT_EQ(port->expect(69).payload, (Bytes{0, 2}));
}

TEST_F(Faults, ControlCommandsRefuseBadArguments)
{
    start();
    // Covers unknown words, missing or surplus arguments, values out of range (300 does not fit a
    // byte), odd or invalid hex digits, and JSON of the wrong shape.
    const std::vector<std::string> bad = {
        "",
        "nonsense",
        "range sideways",
        "drop",
        "drop x",
        "drop 1 300",
        "delay-replies -5",
        "error-next 1 2",
        "leave-range-after-blocks",
        "leave-range-after-blocks 0",
        "skip-chunks a",
        "pacing baud",
        "pacing colour 3",
        "inject 300",
        "inject 65 ABC",
        "inject-raw XYZ",
        "dump",
        "dump nothing",
        "wait",
        "wait forever",
        "wait downloads",
        "trainings [1]",
        "trainings {\"number\": 1}",
        "trainings [{\"start\": \"yesterday\"}]",
    };
    for (const auto& line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(sim->command(line).rfind("error", 0), 0u);
    }
    // The control connection must still work after all the refusals.
    EXPECT_EQ(sim->command("ping"), "ok pong");
}

TEST_F(Faults, ReplacedTrainingsAreAnnouncedAndServed)
{
    start();
    open();
    link();
    EXPECT_EQ(sim->command(R"(trainings [{"number": 7, "week": 3, "start": "2026-12-01 18:00:00", "energy": 500}])"),
              "ok 1");
    port->clearSkipped();
    // One packet is let through, as it may have been built before the replacement; the one after
    // it must carry the new count.
    port->expect(65);
    const auto packet = port->expect(65);
    EXPECT_EQ(packet.payload[6], 1);
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}).code, 30);
    EXPECT_EQ(port->expect(69).payload, (Bytes{0, 1}));
    const auto chunk = port->expect(69);
    // Five bytes of channel, tag and address, then the single record: a last chunk is not padded
    // to 48.
    ASSERT_EQ(chunk.payload.size(), 5u + 36);
    EXPECT_EQ(chunk.payload[5], 7);
    EXPECT_EQ(chunk.payload[6], 3);
    // Record byte n sits at payload byte n + 5, so these are record bytes 6 to 8: year 2026 less
    // 1900, month and day.
    EXPECT_EQ((Bytes(chunk.payload.begin() + 11, chunk.payload.begin() + 14)), (Bytes{126, 12, 1}));
    EXPECT_EQ(port->expect(69).payload, (Bytes{0, 2}));
    const auto dumped = okJson(sim->command("dump trainings json"));
    EXPECT_EQ(dumped[0]["start"], "2026-12-01 18:00:00");
}

} // namespace
} // namespace simtest
