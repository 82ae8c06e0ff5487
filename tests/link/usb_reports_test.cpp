// Received USB reports into messages, and the reader's reserve.
#include <gtest/gtest.h>

#include <vector>

#include "link/usb_link.h"
#include "link_fixture.h"

namespace vx::link {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<DAZIZEMSG> Received(PadDesk* pad) {
  std::vector<DAZIZEMSG> out;
  while (const DAZIZEMSG* m = pad->link.recvmsgq->Take()) out.push_back(*m);
  return out;
}

TEST(UsbReportsTest, HidReportsLoseTheirIdByteAndKeepTheirWholeLength) {
  test::PadFixture f;
  PadDesk* pad = f.pad();
  pad->info.contype = -1;
  pad->transport.inputreportlength = 64;
  // A batch of three 64-byte reports: id 0, then the message.
  Bytes batch(3 * 64, 0);
  for (int r = 0; r < 3; ++r) {
    batch[r * 64 + 1] = static_cast<uint8_t>(0x90 + r);
    batch[r * 64 + 63] = static_cast<uint8_t>(r + 1);  // the last payload byte
  }
  USBProcRead(pad, batch.data(), static_cast<uint32_t>(batch.size()));
  const auto msgs = Received(pad);
  ASSERT_EQ(msgs.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    // len is the payload of the report, not the length of the pad's message.
    EXPECT_EQ(msgs[r].len, 63);
    EXPECT_EQ(msgs[r].msg[0], 0x90 + r);
    EXPECT_EQ(msgs[r].msg[62], r + 1);
  }
  EXPECT_TRUE(pad->link.recvmsgevent.IsSet());
}

TEST(UsbReportsTest, WinUsbTransfersCarryTheMessageFromByteZero) {
  test::PadFixture f;
  PadDesk* pad = f.pad();
  pad->info.contype = -3;
  pad->transport.inputreportlength = 64;
  Bytes transfer(20, 0);
  transfer[0] = 0x93;
  transfer[19] = 0x55;
  USBProcRead(pad, transfer.data(), static_cast<uint32_t>(transfer.size()));
  const auto msgs = Received(pad);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].len, 20);
  EXPECT_EQ(msgs[0].msg[0], 0x93);
  EXPECT_EQ(msgs[0].msg[19], 0x55);
}

TEST(UsbReportsTest, ReaderKeepsEightEntriesInReserve) {
  test::PadFixture f;
  PadDesk* pad = f.pad();
  const DAZIZEMSG m = MakeMsg({0x90});
  struct Case {
    uint32_t queued;
    int room;
  } cases[] = {
      {0, 504},    // an empty ring counts all 512 entries
      {496, 8},
      {504, 0},    // 8 free: read, but only the first report waits
      {505, -1},   // 7 free: the reader pauses
      {511, -7},
  };
  for (const Case& c : cases) {
    pad->link.recvmsgq->Clear();
    for (uint32_t i = 0; i < c.queued; ++i) ASSERT_TRUE(pad->link.recvmsgq->Push(m));
    EXPECT_EQ(UsbReadRoom(pad), c.room) << c.queued;
  }
}

TEST(UsbReportsTest, FirstAlternateSettingWhosePipeZeroIsBulk) {
  using platform::UsbPipe;
  const UsbPipe bulkIn{UsbPipe::Type::kBulk, 0x81, 512};
  const UsbPipe bulkOut{UsbPipe::Type::kBulk, 0x02, 512};
  const UsbPipe intrIn{UsbPipe::Type::kInterrupt, 0x83, 8};
  struct Case {
    std::vector<std::vector<UsbPipe>> alts;
    int setting;
  } cases[] = {
      {{{bulkIn, bulkOut}}, 0},
      // Bulk pipes only in setting 3; setting 0 has a pipe, but not a bulk one.
      {{{intrIn}, {}, {}, {bulkIn, bulkOut}}, 3},
      // A bulk pipe that is not pipe 0 does not count.
      {{{intrIn, bulkIn}, {bulkOut, bulkIn}}, 1},
      {{{intrIn}, {}}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstBulkAltSetting(c.alts), c.setting);
}

TEST(UsbReportsTest, PadIdentityIsVendorAndProductTable) {
  for (uint16_t p : {0x0001, 0x0005, 0x000B, 0x000F, 0x0015, 0x001F}) EXPECT_TRUE(IsPadUsbProductId(p)) << p;
  for (uint16_t p : {0x0000, 0x0002, 0x000C, 0x0020, 0x0031}) EXPECT_FALSE(IsPadUsbProductId(p)) << p;
}

}  // namespace
}  // namespace vx::link
