// The Oxlet on channel 0: linking, data packets, the station's messages and block writes.
#include "sim_fixture.h"

namespace simtest {
namespace {

// Drives the simulated Oxlet through the receiver's channel 0, from the search to the loss of the
// link. Tests start the simulator, open the port and link, then send messages or block writes and
// compare the answering events byte by byte. Most results are checked twice, on the line and
// through the control socket, which shows the state inside the simulator. A reply to a command
// says only that the receiver took it; the outcome on the radio comes later as an event, so the
// order of the expects matters.
class OxletLink : public SimulatorTest {};

TEST_F(OxletLink, LinkedOxletSendsIdentityCountAndLevel)
{
    start();
    open();
    link();
    const auto found = port->expect(66);
    EXPECT_EQ(found.payload.at(0), 0);
    const auto packet = port->expect(65);
    // The layout is channel, reception level, four identity bytes, training count and sequence
    // number. The size is asserted first because the lines below index into it.
    ASSERT_EQ(packet.payload.size(), 8u);
    EXPECT_EQ(packet.payload[0], 0) << "channel";
    EXPECT_EQ(packet.payload[1], 170) << "reception level";
    // Member id 1001 with bit 31 set, big-endian, then the training count.
    EXPECT_EQ((Bytes(packet.payload.begin() + 2, packet.payload.begin() + 7)), (Bytes{0x80, 0x00, 0x03, 0xE9, 2}));
    // The channel reports the Oxlet's serial number as the found device, and its state as linked.
    const auto id = port->exchange(24, {0});
    EXPECT_EQ(be24(id.payload, 0), 7300451u);
    // State 2 is linked; other tests here see 3 while searching and 1 when idle.
    EXPECT_EQ(port->exchange(27, {0}).payload, Bytes{2});
    // Packets keep coming at a steady rate.
    const auto second = port->expect(65);
    EXPECT_EQ(second.payload[7], static_cast<std::uint8_t>(packet.payload[7] + 1)) << "packet sequence";
}

TEST_F(OxletLink, IdentityModes)
{
    struct Case {
        const char* mode;
        std::uint32_t member, online;
        Bytes identity;
    };
    // In auto mode a member id wins and is sent with bit 31 set; a member id of 0 falls back to
    // the online id, 4242 or 0x1092. The other two modes use their own id even so, which for
    // member 0 leaves just the top bit.
    const std::vector<Case> cases = {
        {"auto", 1001, 4242, {0x80, 0x00, 0x03, 0xE9}},
        {"auto", 0, 4242, {0x00, 0x00, 0x10, 0x92}},
        {"online", 1001, 0x01020304, {0x01, 0x02, 0x03, 0x04}},
        {"member", 0, 4242, {0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " member " + std::to_string(c.member));
        auto scenario = fastScenario();
        scenario["oxlet"]["identity"] = c.mode;
        scenario["oxlet"]["personal"]["member_id"] = c.member;
        scenario["oxlet"]["personal"]["online_id"] = c.online;
        start(scenario);
        open();
        link();
        const auto packet = port->expect(65);
        EXPECT_EQ(Bytes(packet.payload.begin() + 2, packet.payload.begin() + 6), c.identity);
        // Each case needs a fresh simulator, so the fixture is taken down by hand. The framework
        // calls TearDown again after the last case, so it must bear being called twice.
        TearDown();
    }
}

TEST_F(OxletLink, OnlyAMatchingProfileAndIdLink)
{
    start();
    open();
    // A channel searching for another device id or another profile does not find the Oxlet.
    port->exchange(23, {0, 0x00, 0x00, 0x01});
    port->exchange(25, {0});
    // The timeout is the expected result: the search runs for the whole wait without a match, and
    // the state read next is still searching.
    EXPECT_EQ(sim->command("wait linked 200"), "error timeout");
    EXPECT_EQ(port->exchange(27, {0}).payload, Bytes{3});
    // The search is stopped before the channel's settings are changed, then started again with 25.
    port->exchange(26, {0});
    port->exchange(23, {0, 0x6F, 0x65, 0x63}); // 7300451
    // The device id is now right, so the profile alone keeps the Oxlet from being found. Below,
    // 0xBE puts back the value that command 22 reports for the channel.
    port->exchange(21, {0, 0x01});
    port->exchange(25, {0});
    EXPECT_EQ(sim->command("wait linked 200"), "error timeout");
    port->exchange(26, {0});
    port->exchange(21, {0, 0xBE});
    link();
}

TEST_F(OxletLink, SearchTimesOutWhileTheOxletIsAway)
{
    start();
    open();
    EXPECT_EQ(sim->command("range out"), "ok");
    port->exchange(11, {1}); // one second
    port->exchange(25, {0});
    // The wait must outlast the one second of search time set above.
    const auto status = port->expect(67, 3000ms);
    EXPECT_EQ(status.payload, (Bytes{0, 1, 1})) << "search timed out, channel idle";
    // In range again, a new search finds it.
    EXPECT_EQ(sim->command("range in"), "ok");
    // The timeout left the channel idle, so a new search can start without a stop command first.
    link();
}

TEST_F(OxletLink, LeavingRangeLosesTheLinkAfterTheFailureLimit)
{
    start();
    open();
    link();
    // A received packet proves that the link carries data before the Oxlet is taken away.
    port->expect(65);
    EXPECT_EQ(sim->command("range out"), "ok");
    const auto status = port->expect(67);
    EXPECT_EQ(status.payload, (Bytes{0, 3, 1}));
    EXPECT_EQ(port->exchange(27, {0}).payload, Bytes{1});
    // -1 stands for no channel; 0 would be a valid one.
    EXPECT_EQ(okJson(sim->command("status"))["oxlet"]["linked_channel"], -1);
}

TEST_F(OxletLink, ClockVersionAndBlockReads)
{
    start();
    open();
    link();
    // Clock for 7 March 2014, 14:05:09, stored unpacked.
    auto clock = message(3, {0x38, 0xEE, 0x31, 0x49, 8});
    EXPECT_EQ(clock.payload.at(0), 0);
    EXPECT_EQ(clock.payload.at(1), 3) << "a data reply";
    const auto dumped = okJson(sim->command("dump clock json"));
    EXPECT_EQ(dumped["time"], "2014-03-07 14:05:09");
    // The raw dump gives back the four bytes as sent, while the JSON above shows them decoded.
    EXPECT_EQ(sim->command("dump clock hex"), "ok 38EE3149");

    // Version 3.1 hardware, 2.9 software: minor before major.
    EXPECT_EQ(message(3, {0, 0, 0, 0, 16}).payload, (Bytes{0, 3, 1, 3, 9, 2}));

    // expectedStart may be shorter than the block; only that many bytes are compared, though the
    // reply's full length is checked too.
    struct Block {
        const char* name;
        std::uint8_t address, length;
        Bytes expectedStart;
    };
    // The two activity layouts differ by the pair 0x66, 0x08 (2150): the new one has it after the
    // first two bytes, the old one leaves it at offset 14 of the personal block. The belt id is
    // little-endian as well, 0x05F42A96 or 99887766.
    const std::vector<Block> blocks = {
        // online id 4242 and member id 1001, little-endian, then 1984-03-15 as 84, 3, 15
        {"personal, old layout", 0, 24, {0x92, 0x10, 0,    0,    0xE9, 0x03, 0,   0,  84, 3,   15, 0,
                                         64,   0,    0x66, 0x08, 158,  34,   126, 11, 16, 126, 11, 12}},
        {"personal, new layout ends with the belt id", 24, 8, {0, 0, 0, 0, 0x96, 0x2A, 0xF4, 0x05}},
        {"target table", 0x20, 48, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {"activity table, old layout", 0x54, 42, {2, 0, 12, 0, 0x68, 0x01, 130, 131, 132, 133, 150, 151, 152, 153, 0}},
        {"activity table, new layout",
         0xC0,
         48,
         {2, 0, 0x66, 0x08, 12, 0, 0x68, 0x01, 130, 131, 132, 133, 150, 151, 152, 153, 0}},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        const auto reply = message(5, {b.length, 0, 0, b.address, 0});
        // Asserted, not just expected, because the iterators below would run past the end of a
        // short reply.
        ASSERT_EQ(reply.payload.size(), 2u + b.length);
        EXPECT_EQ(reply.payload[1], 5);
        EXPECT_EQ(
            Bytes(reply.payload.begin() + 2, reply.payload.begin() + 2 + static_cast<long>(b.expectedStart.size())),
            b.expectedStart);
    }
}

TEST_F(OxletLink, RefusedMessagesFail)
{
    start();
    open();
    link();
    // Each entry breaks one rule. A reply holds at most 48 bytes; a read of 48 from 0xF0 would end
    // at 288; the clock's month is the high half of its third byte, so 0x31 is March and 0xD1 is
    // month 13; the guard has its two bytes swapped.
    const std::vector<std::pair<const char*, Bytes>> refused = {
        {"unknown message code", {9, 0, 0, 0, 0, 0}},
        {"block read longer than a reply", {5, 49, 0, 0, 0, 0}},
        {"block read past the memory", {5, 48, 0, 0, 0xF0, 0}},
        {"clock with month 13", {3, 0x38, 0xEE, 0xD1, 0x49, 8}},
        {"unknown selector", {3, 0, 0, 0, 0, 7}},
        {"erase with a wrong guard", {34, 0, 0, 0x5A, 0xA5, 0}},
    };
    for (const auto& [name, m] : refused) {
        SCOPED_TRACE(name);
        // The first byte is the message code, which the helper takes separately from the five
        // bytes after it.
        EXPECT_EQ(message(m[0], Bytes(m.begin() + 1, m.end())).payload, (Bytes{0, 0}));
    }
    EXPECT_EQ(okJson(sim->command("status"))["oxlet"]["trainings"], 2) << "the wrong guard erased nothing";
}

TEST_F(OxletLink, BlockWritesLandInTheMemoryImage)
{
    start();
    open();
    link();
    // Starts as zeros, and all 24 bytes are written, so fields not set below are cleared on the
    // Oxlet too.
    Bytes personal(24);
    personal[0] = 0x39; // online id 0x30 0x39 = 12345
    personal[1] = 0x30;
    personal[4] = 0xEA; // member id 1002
    personal[5] = 0x03;
    personal[8] = 90; // born 1990-07-21
    personal[9] = 7;
    personal[10] = 21;
    // Channel 0, then the address with its high byte first, unlike the little-endian numbers
    // inside the image.
    Bytes frame{0, 0x00, 0x00};
    frame.insert(frame.end(), personal.begin(), personal.end());
    EXPECT_EQ(port->exchange(29, frame).code, 29);
    Bytes targets(48);
    // Values 100 to 147 are all different, so a shifted or swapped byte shows up in the
    // comparison.
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i] = static_cast<std::uint8_t>(100 + i);
    frame = {0, 0x00, 0x20};
    frame.insert(frame.end(), targets.begin(), targets.end());
    EXPECT_EQ(port->exchange(29, frame).code, 29);

    // Read back over the radio; the block write itself is not confirmed.
    const auto reply = message(5, {48, 0, 0, 0x20, 0});
    EXPECT_EQ(Bytes(reply.payload.begin() + 2, reply.payload.end()), targets);
    const auto memory = okJson(sim->command("dump memory json"));
    EXPECT_EQ(memory["personal"]["member_id"], 1002);
    EXPECT_EQ(memory["personal"]["online_id"], 12345);
    EXPECT_EQ(memory["personal"]["birth_date"], "1990-07-21");
    EXPECT_EQ(memory["targets"][0], nlohmann::json::array({100, 101, 102, 103}));
    const std::string hex = sim->command("dump memory hex");
    // Three characters of "ok " and sixteen digits cover the first eight bytes: online id 0x3039
    // and member id 0x03EA, low byte first.
    EXPECT_EQ(hex.substr(0, 3 + 16), "ok 39300000EA030000");
    // The identity in the data packets follows the new personal data.
    port->clearSkipped();
    const auto packet = port->expect(65);
    EXPECT_EQ(Bytes(packet.payload.begin() + 2, packet.payload.begin() + 6), (Bytes{0x80, 0x00, 0x03, 0xEA}));
    // A write reaching past the image is reported as a failed message and stores nothing.
    frame = {0, 0x00, 0xF8};
    frame.insert(frame.end(), 16, 0xEE);
    EXPECT_EQ(port->exchange(29, frame).code, 29);
    EXPECT_EQ(port->expect(68).payload, (Bytes{0, 0}));
}

TEST_F(OxletLink, EraseWithTheGuardClearsTheTrainings)
{
    start();
    open();
    link();
    const auto reply = message(34, {0, 0, 0xA5, 0x5A, 0});
    EXPECT_EQ(reply.payload, (Bytes{0, 34, 2}));
    // Packets received before the erase still announce the old count.
    port->clearSkipped();
    const auto packet = port->expect(65);
    EXPECT_EQ(packet.payload[6], 0) << "no trainings announced any more";
    EXPECT_EQ(sim->command("dump trainings json"), "ok []");
}

TEST_F(OxletLink, EndOfLinkIsConfirmedThenTheOxletGoesQuiet)
{
    start();
    open();
    link();
    // The confirmation has to come before the loss of the link, so the two are expected in that
    // order.
    EXPECT_EQ(message(32, {0, 0, 0, 0, 0}).payload, (Bytes{0, 32}));
    const auto status = port->expect(67);
    EXPECT_EQ(status.payload, (Bytes{0, 3, 1})) << "the receiver sees the link go";
    // A new search links again.
    link();
}

TEST_F(OxletLink, ClearingTheChannelDropsAMessageInFlight)
{
    start();
    open();
    link();
    // Message, clear and a second message in one write: the receiver takes all three before
    // the radio answers the first, so only the second is answered.
    Bytes both = commandFrame(28, {0, 3, 0, 0, 0, 0, 16});
    const auto clear = commandFrame(31, {0});
    // Reads four bytes at 0x20, the start of the target table, which holds 1, 2, 3, 4 by default.
    const auto second = commandFrame(28, {0, 5, 4, 0, 0, 0x20, 0});
    both.insert(both.end(), clear.begin(), clear.end());
    both.insert(both.end(), second.begin(), second.end());
    port->sendRaw(both);
    EXPECT_EQ(port->expect(68).payload, (Bytes{0, 5, 1, 2, 3, 4})) << "the answer to the block read, not the version";
}

TEST_F(OxletLink, MessagesWithoutALinkFail)
{
    start();
    open();
    EXPECT_EQ(message(3, {0, 0, 0, 0, 16}).payload, (Bytes{0, 0}));
    EXPECT_EQ(port->exchange(30, {0, 0, 0, 0, 0, 0, 0x23, 0xB8}).code, 30);
    // The first download event is already the failure; no start status comes before it.
    EXPECT_EQ(port->expect(69).payload, (Bytes{0, 0})) << "download refused";
}

TEST_F(OxletLink, OfTwoOxletsInRangeTheFirstLinksAndTheOtherOnlyWhenItIsAway)
{
    // The second Oxlet names only its serial number and member id and relies on defaults for the
    // rest.
    auto scenario = fastScenario();
    scenario["more_oxlets"] =
        nlohmann::json::array({{{"serial_number", 7300452}, {"personal", {{"member_id", 1002}}}}});
    start(scenario);
    open();
    link();
    EXPECT_EQ(be24(port->exchange(24, {0}).payload, 0), 7300451u);
    EXPECT_EQ(okJson(sim->command("status"))["more_oxlets"][0]["linked_channel"], -1);

    // The first one is put away; a new search finds the second.
    EXPECT_EQ(sim->command("range out 7300451"), "ok");
    // The channel is stopped first, so that link() begins a new search instead of relying on the
    // old link.
    EXPECT_EQ(port->exchange(26, {0}).code, 26);
    link();
    EXPECT_EQ(be24(port->exchange(24, {0}).payload, 0), 7300452u);
    const auto status = okJson(sim->command("status"));
    EXPECT_EQ(status["oxlet"]["linked_channel"], -1);
    EXPECT_EQ(status["more_oxlets"][0]["serial_number"], 7300452);
    EXPECT_EQ(status["more_oxlets"][0]["linked_channel"], 0);

    // Messages and block writes reach the linked one only.
    Bytes frame{0, 0x00, 0x04, 0xD2, 0x07}; // member id 2002 at offset 4
    EXPECT_EQ(port->exchange(29, frame).code, 29);
    const auto reply = message(5, {8, 0, 0, 0, 0});
    // Reply data starts at byte 2, so the member id at offset 4 is found at byte 6.
    EXPECT_EQ(Bytes(reply.payload.begin() + 6, reply.payload.begin() + 8), (Bytes{0xD2, 0x07}));
    EXPECT_EQ(okJson(sim->command("dump memory 7300452 json"))["personal"]["member_id"], 2002);
    // Without a serial number the dump shows the first Oxlet, as the same command with 7300451
    // confirms.
    EXPECT_EQ(okJson(sim->command("dump memory json"))["personal"]["member_id"], 1001);
    EXPECT_EQ(okJson(sim->command("dump memory 7300451 json"))["personal"]["member_id"], 1001);
    // An unknown serial number is refused and does not fall back to the first Oxlet.
    EXPECT_EQ(sim->command("dump memory 7300453 json").rfind("error", 0), 0u);
    EXPECT_EQ(sim->command("range in 7300453").rfind("error", 0), 0u);
}

} // namespace
} // namespace simtest
