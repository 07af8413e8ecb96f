// Every receiver command over the pty, with the reply the host library reads out of it.
#include <termios.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

// One row of the table: the command sent and the frame expected back. A row stands for one
// exchange, and rows do not get a fresh receiver each.
struct CommandCase {
    const char* name;
    std::uint8_t code;
    Bytes payload;
    // Equal to code when the command is accepted, or 64 when it is refused.
    std::uint8_t replyCode;
    // For a refusal this is the refused command's code followed by a reason, so {2, 5} under code
    // 64 reads as command 2 refused for reason 5.
    Bytes replyPayload;
};

class ReceiverCommands : public SimulatorTest {};

// All rows run against one receiver in table order, so a row can rest on what earlier ones left
// behind: profile 0x33 set on channel 1 is what keeps that channel searching later on. Moving,
// adding or removing a row can change the replies of the rows after it.
TEST_F(ReceiverCommands, EachCommandGetsItsReply)
{
    start();
    open();
    // The information record repeats the values of fastScenario() with the high byte first:
    // 0x654321 is radio id 6636321, 7 the descriptor, 0x123456 serial number 1193046, 0x0212
    // software revision 530 and 0x0103 hardware revision 259. Changing the scenario means changing
    // that row too.
    const std::vector<CommandCase> cases = {
        {"init hardware: channel count", 1, {}, 1, {8}},
        {"receive mode {1, {1, 0xBE}}", 2, {1, 1, 0xBE}, 2, {}},
        {"receive mode asking for more channels than exist", 2, {9, 9, 0xBE}, 64, {2, 5}},
        {"receive mode entries above the total", 2, {1, 2, 0xBE}, 64, {2, 5}},
        {"receive mode without entries pairs", 2, {1, 1}, 64, {2, 2}},
        {"transmit mode", 3, {1, 0x12, 0x34, 0x56}, 3, {}},
        {"information record", 4, {}, 4, {8, 0xBE, 0x65, 0x43, 0x21, 7, 0x12, 0x34, 0x56, 0x02, 0x12, 0x01, 0x03}},
        {"boot loader with the guard", 6, {0x42, 0x53, 0x4C}, 6, {}},
        {"boot loader with a wrong guard", 6, {0x42, 0x53, 0x4D}, 64, {6, 5}},
        {"threshold level", 9, {10}, 9, {}},
        {"link failure limit", 10, {4}, 10, {}},
        {"search timeout", 11, {60}, 11, {}},
        {"pairing sensitivity", 12, {3}, 12, {}},
        {"search ratio", 13, {2}, 13, {}},
        {"config value without a value", 13, {}, 64, {13, 2}},
        {"memory address", 14, {0x00, 0x01, 0x00}, 14, {}},
        {"config memory write", 17, {0x10, 0x00, 0xAA, 0xBB}, 17, {}},
        {"config memory write past the end", 17, {0xFF, 0x00, 0xAA, 0xBB}, 64, {17, 5}},
        {"channel reset", 20, {0}, 20, {}},
        {"channel reset, all", 20, {255}, 20, {}},
        {"set profile", 21, {1, 0x33}, 21, {}},
        {"get profile of a channel at power-on", 22, {2}, 22, {0xBE}},
        {"get profile of a channel beyond the count", 22, {8}, 64, {22, 3}},
        {"set id", 23, {3, 0x01, 0x02, 0x03}, 23, {}},
        {"get id of an idle channel", 24, {4}, 24, {0, 0, 0}},
        // Channel 1 now has a profile the Oxlet does not use, so it keeps searching.
        {"start channel 1", 25, {1}, 25, {}},
        {"state of a searching channel", 27, {1}, 27, {3}},
        {"stop channel 1", 26, {1}, 26, {}},
        {"state of a stopped channel", 27, {1}, 27, {1}},
        {"stop all", 26, {255}, 26, {}},
        {"clear all", 31, {255}, 31, {}},
        {"start with 255 is allowed", 25, {255}, 25, {}},
        {"stop again", 26, {255}, 26, {}},
        {"start without a channel", 25, {}, 64, {25, 2}},
        {"get state needs a real channel", 27, {255}, 64, {27, 3}},
        {"send message with a short payload", 28, {0, 5, 0}, 64, {28, 2}},
        {"download with a short payload", 30, {0, 0, 0}, 64, {30, 2}},
        {"transmit start", 33, {}, 33, {}},
        {"transmit stop", 34, {0}, 34, {}},
        {"transmit data", 35, {1, 2, 3, 4, 5}, 35, {}},
        {"transmit data of the wrong length", 35, {1, 2, 3}, 64, {35, 2}},
        {"standby information gets the general reply", 36, {1}, 64, {36, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // exchange() also returns on a 64, so a command refused by surprise shows up as a wrong
        // code straight away instead of as a timeout. Events from running channels are stepped
        // over.
        const auto reply = port->exchange(c.code, c.payload);
        EXPECT_TRUE(reply.checkOk);
        EXPECT_EQ(reply.code, c.replyCode);
        EXPECT_EQ(reply.payload, c.replyPayload);
    }
}

// Codes the receiver does not know must be answered with 64, naming the code and giving reason 1,
// whatever payload came along.
TEST_F(ReceiverCommands, UnknownCommandsGetAnErrorReply)
{
    start();
    open();
    // The list includes 64 and 96, which are also codes the receiver sends by itself. The 96 case
    // works because open() has already taken the start-up notice; otherwise exchange() would take
    // that notice for the reply.
    for (std::uint8_t code : {0, 5, 7, 8, 19, 32, 37, 63, 64, 96, 200, 255}) {
        // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int(code));
        const auto reply = port->exchange(code, {1, 2});
        EXPECT_EQ(reply.code, 64);
        EXPECT_EQ(reply.payload, (Bytes{code, 1}));
    }
    // And the receiver still works.
    EXPECT_EQ(port->exchange(1).payload, Bytes{8});
}

// Writes channel settings with one command and reads them back with another, so a setting that was
// acknowledged but not stored is caught. The replies to the writes are not compared here.
TEST_F(ReceiverCommands, ChannelTableKeepsProfilesAndIds)
{
    start();
    open();
    port->exchange(21, {3, 0x42});
    port->exchange(23, {3, 0xAB, 0xCD, 0xEF});
    EXPECT_EQ(port->exchange(22, {3}).payload, Bytes{0x42});
    EXPECT_EQ(port->exchange(24, {3}).payload, (Bytes{0xAB, 0xCD, 0xEF}));
    // A receive configuration hands out profiles from channel 0 upwards.
    port->exchange(2, {4, 2, 0x11, 1, 0x22});
    // The request was a total of 4 followed by the pairs (2, 0x11) and (1, 0x22). The first pair
    // covers channels 0 and 1, the second channel 2. The pairs add up to three channels, so
    // channel 3 keeps its 0x42 although the total says 4.
    EXPECT_EQ(port->exchange(22, {0}).payload, Bytes{0x11});
    EXPECT_EQ(port->exchange(22, {1}).payload, Bytes{0x11});
    EXPECT_EQ(port->exchange(22, {2}).payload, Bytes{0x22});
    EXPECT_EQ(port->exchange(22, {3}).payload, Bytes{0x42});
    // A reset gives the channel back its power-on profile and any-device id.
    port->exchange(20, {3});
    EXPECT_EQ(port->exchange(22, {3}).payload, Bytes{0xBE});
    EXPECT_EQ(port->exchange(24, {3}).payload, (Bytes{0, 0, 0}));
}

// Writes a block to each of the two memories and reads it back. Service memory takes its address
// from a separate command 14, while config memory carries the address in the write itself.
TEST_F(ReceiverCommands, ServiceMemoryAndConfigMemoryRoundTrip)
{
    start();
    open();
    Bytes data;
    // The values wrap at 256 (i = 36 gives 253, i = 37 gives 4), and since 7 is odd the 64 bytes
    // all differ. A shifted, swapped or repeated byte therefore fails the comparison.
    for (int i = 0; i < 64; ++i)
        data.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    EXPECT_EQ(port->exchange(14, {0x00, 0x12, 0x34}).code, 14);
    EXPECT_EQ(port->exchange(15, data).code, 15);
    // The address is set again so that the read starts where the write did, wherever the write
    // left it.
    EXPECT_EQ(port->exchange(14, {0x00, 0x12, 0x34}).code, 14);
    const auto read = port->exchange(16, {64});
    EXPECT_EQ(read.code, 16);
    EXPECT_EQ(read.payload, data);
    // A read that no reply frame can carry is refused.
    EXPECT_EQ(port->exchange(16, {200}).payload, (Bytes{16, 5}));

    EXPECT_EQ(port->exchange(17, {0x00, 0x00, 9, 8, 7, 6}).code, 17);
    const auto cfg = port->exchange(18, {0x00, 0x10});
    EXPECT_EQ(cfg.code, 18);
    ASSERT_EQ(cfg.payload.size(), 16u);
    // The fifth byte was not written and must still be 0, which shows that the write stopped after
    // its four bytes.
    EXPECT_EQ(Bytes(cfg.payload.begin(), cfg.payload.begin() + 5), (Bytes{9, 8, 7, 6, 0}));
}

// Sends noise, a frame with a wrong check byte and an oversized frame, then a good one. The
// receiver must stay silent on the first three, log both bad frames and find the start of the good
// one.
TEST_F(ReceiverCommands, BadHostBytesAreIgnored)
{
    start();
    open();
    auto badCheck = commandFrame(1);
    // The frame is D3 01 00 D2, and flipping bits turns the check byte into 87. That is not the
    // start byte D3, so the damage cannot look like a new frame.
    badCheck.back() ^= 0x55;
    // The header announces 65 payload bytes, one more than the 64 that the service memory test
    // gets through. The 66 zeros are that payload and its check byte, and none of them is a start
    // byte.
    Bytes tooLong{0xD3, 1, 65};
    tooLong.insert(tooLong.end(), 66, 0x00);
    Bytes noise{0x00, 0x17, 0xFF, 0x42};
    Bytes all = noise;
    all.insert(all.end(), badCheck.begin(), badCheck.end());
    all.insert(all.end(), tooLong.begin(), tooLong.end());
    // After the junk, a good frame split across two writes.
    const auto good = commandFrame(22, {1});
    // The first write ends after D3 16, before the length byte, so the receiver has to keep a
    // partial header until the rest arrives.
    all.insert(all.end(), good.begin(), good.begin() + 2);
    port->sendRaw(all);
    port->sendRaw(Bytes(good.begin() + 2, good.end()));
    // nextNonData() is used because exchange() would step over an unexpected reply to command 1
    // and hide it. Here such a reply would come out first and fail the test.
    const auto reply = port->nextNonData();
    EXPECT_EQ(reply.code, 22) << "no reply to the bad frames, a reply to the good one";
    EXPECT_EQ(reply.payload, Bytes{0xBE});

    const auto frames = okJson(sim->command("dump frames in json"));
    std::vector<std::string> notes;
    // The default covers log entries that carry no note.
    for (const auto& f : frames)
        notes.push_back(f.value("note", ""));
    EXPECT_NE(std::find(notes.begin(), notes.end(), "bad check"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "too long"), notes.end());
    // The last incoming entry is the good frame joined again from both writes: D3, command 0x16
    // (22), length 1, channel 1, and check byte C5.
    EXPECT_EQ(frames.back()["hex"], "D31601"
                                    "01"
                                    "C5");
}

TEST_F(ReceiverCommands, StartupNoticeComesOnOpenAndSurvivesAPurge)
{
    start();
    {
        // The port is opened directly, not through open(), since that would take the notice this
        // test looks at. The block closes the port at its end.
        HostPort first(sim->linkPath());
        const auto notice = first.next();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->code, 96);
        EXPECT_EQ(notice->payload, Bytes{8});
    }
    // Waiting for the close makes the next open a new one in the simulator's eyes.
    EXPECT_EQ(sim->command("wait closed 3000"), "ok");
    // A host that purges its input right after opening, as serial drivers do, still gets it.
    HostPort second(sim->linkPath());
    // TCIOFLUSH throws away both the unread input and the unsent output of the line.
    ASSERT_EQ(::tcflush(second.fd(), TCIOFLUSH), 0);
    const auto notice = second.expect(96);
    EXPECT_TRUE(notice.checkOk);
}

TEST_F(ReceiverCommands, AHostReopeningFindsNoOldFrames)
{
    start();
    open();
    // Leave a reply unread: once the simulator has taken the command, its reply is on the line.
    port->send(4);
    EXPECT_EQ(sim->command("wait command 4 3000"), "ok");
    port.reset();
    EXPECT_EQ(sim->command("wait closed 3000"), "ok");
    HostPort again(sim->linkPath());
    // next() and not expect(96): expect() would put a leftover reply aside and the test would pass
    // in spite of it.
    const auto first = again.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, 96) << "the notice comes first, nothing left over from before";
}

TEST_F(ReceiverCommands, AHostThatClosesAndReopensBeforeTheSimulatorLooksIsServed)
{
    start();
    open();
    // The close, the new open and the new host's first command all happen while the simulator
    // stands still, so it sees them at once.
    ASSERT_EQ(sim->command("stall 500"), "ok");
    port.reset();
    HostPort again(sim->linkPath());
    again.send(4);
    // The order of these two calls is part of the test. expect() does not return to frames it has
    // skipped, so a reply to command 4 arriving ahead of the notice would make the second call
    // time out.
    EXPECT_EQ(again.expect(96, 5000ms).payload, Bytes{8});
    EXPECT_EQ(again.expect(4, 5000ms).payload.size(), 13u)
        << "the command written before the open was seen is answered";
    EXPECT_EQ(sim->command("wait open 1000"), "ok");
}

TEST_F(ReceiverCommands, EveryReopeningHostGetsTheNoticeAndItsReplies)
{
    start();
    // Hosts that close and reopen at once, as a station probing its receiver does; none of the
    // opens may be lost or counted twice.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The port is closed at the end of each round and opened again at once, with no wait for
        // the simulator to notice the close.
        HostPort host(sim->linkPath());
        ASSERT_EQ(host.expect(96).code, 96);
        EXPECT_EQ(host.exchange(1).payload, Bytes{8});
    }
    EXPECT_EQ(sim->command("wait closed 3000"), "ok");
}

// open() cannot be used here because it fails without the notice. The test waits for the simulator
// to see the open before it sends, then looks at the very first frame.
TEST_F(ReceiverCommands, NoStartupNoticeWhenTheScenarioSaysSo)
{
    auto scenario = fastScenario();
    scenario["receiver"]["startup_notice"] = false;
    start(scenario);
    HostPort p(sim->linkPath());
    EXPECT_EQ(sim->command("wait open 3000"), "ok");
    p.send(1);
    const auto first = p.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, 1) << "the first frame is the reply, no notice before it";
}

} // namespace
} // namespace simtest
