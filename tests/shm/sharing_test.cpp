// Pads another process holds: listed as shared, refused with -4, openable
// once the holder lets go of them, also when it was killed.
#include "shm_fixture.h"

namespace vx::shm::test {
namespace {

constexpr uint32_t kPadA = 0x1201, kPadB = 0x1202, kPadC = 0x1203;

TEST_F(ShmTest, SecondProcessListsHeldPadAsSharedUntilHolderCloses) {
  AddSim(Pad(kPadA), "COM7");
  Holder holder({"COM7"});
  ASSERT_TRUE(holder.WaitFor("ready"));
  ASSERT_EQ(holder.Seen().at(0), "opened 0 0 " + std::to_string(kPadA));

  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = Listed(kPadA);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->sharing.sharedpadflag, 1);
  EXPECT_EQ(pad->sharing.holderpid, holder.pid());
  EXPECT_EQ(pad->info.contype, 7);
  EXPECT_EQ(pad->info.openflag, 0u);
  const int index = static_cast<int>(pad->info.index);
  EXPECT_EQ(Open(index), -4);

  holder.Send("close 0");
  ASSERT_EQ(holder.Line(), "closed 0 0");
  // The same listed entry: the open looks the pad up again and finds it free.
  ASSERT_EQ(Open(index), 0);
  pad = core::GetPadDesk(index);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->sharing.sharedpadflag, 0);
  EXPECT_EQ(ChainPadIds(), std::vector<uint32_t>{kPadA});  // now published by this process
  EXPECT_EQ(core::APIClosePad(index), 0);
  EXPECT_TRUE(ChainPadIds().empty());
  holder.Send("quit");
  EXPECT_EQ(holder.Finish(), 0);
}

// A holder killed outright never withdraws its pad; the next walk of the
// chain finds the block without a living holder and removes it.
TEST_F(ShmTest, PadOfKilledHolderIsOpenable) {
  AddSim(Pad(kPadA), "COM7");
  Holder holder({"COM7"});
  ASSERT_TRUE(holder.WaitFor("ready"));
  std::vector<platform::Uuid> blocks;
  ASSERT_EQ(ChainPadIds(&blocks), std::vector<uint32_t>{kPadA});

  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = Listed(kPadA);
  ASSERT_NE(pad, nullptr);
  ASSERT_EQ(pad->sharing.sharedpadflag, 1);
  const int index = static_cast<int>(pad->info.index);
  ASSERT_EQ(Open(index), -4);

  holder.Kill();
  // Listed as shared before the kill: the open itself finds it free.
  ASSERT_EQ(Open(index), 0);
  EXPECT_EQ(core::APIClosePad(index), 0);
  // And a fresh search lists it as a pad of its own, the dead block gone.
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  pad = Listed(kPadA);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->sharing.sharedpadflag, 0);
  EXPECT_TRUE(ChainPadIds().empty());
  EXPECT_FALSE(BlockExists(blocks.at(0)));
}

// Closing the first of three published pads links the library-wide block
// to the second; the closed pad's block is removed.
TEST_F(ShmTest, ClosingFirstOfThreeRelinksHead) {
  AddSim(Pad(kPadA), "COM7");
  AddSim(Pad(kPadB), "COM8");
  AddSim(Pad(kPadC), "COM9");
  ASSERT_EQ(EnumerateCom({u"COM7", u"COM8", u"COM9"}), 0);
  const int a = static_cast<int>(Listed(kPadA)->info.index);
  const int b = static_cast<int>(Listed(kPadB)->info.index);
  const int c = static_cast<int>(Listed(kPadC)->info.index);
  ASSERT_EQ(Open(a), 0);
  ASSERT_EQ(Open(b), 0);
  ASSERT_EQ(Open(c), 0);
  std::vector<platform::Uuid> blocks;
  ASSERT_EQ(ChainPadIds(&blocks), (std::vector<uint32_t>{kPadA, kPadB, kPadC}));

  ASSERT_EQ(core::APIClosePad(a), 0);
  std::vector<platform::Uuid> after;
  EXPECT_EQ(ChainPadIds(&after), (std::vector<uint32_t>{kPadB, kPadC}));
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), blocks.at(1));
  EXPECT_FALSE(BlockExists(blocks.at(0)));

  // The middle one: the second's "next" skips it.
  ASSERT_EQ(Open(a), 0);
  ASSERT_EQ(core::APIClosePad(c), 0);
  EXPECT_EQ(ChainPadIds(), (std::vector<uint32_t>{kPadB, kPadA}));
  ASSERT_EQ(core::APIClosePad(b), 0);
  ASSERT_EQ(core::APIClosePad(a), 0);
  EXPECT_TRUE(ChainPadIds().empty());
}

TEST_F(ShmTest, ExtraValueAndLookupById) {
  AddSim(Pad(kPadA), "COM7");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = Listed(kPadA);
  ASSERT_EQ(Open(static_cast<int>(pad->info.index)), 0);

  struct Case {
    int32_t publish;  // the value published, -1: the record alone
    int32_t expect;   // the extra value found afterwards
  } cases[] = {{2, 2}, {-1, 2}, {1, 1}, {0, 0}, {-1, 0}};
  for (const Case& k : cases) {
    ASSERT_EQ(core::SharePadInfo(pad, k.publish), 0);
    core::SharedMemory found;
    int reused = -1;
    ASSERT_EQ(core::GetSharedPad(kPadA, &found, &reused), 0) << k.publish;
    EXPECT_EQ(core::SharedExtraValue(found), k.expect) << k.publish;
    EXPECT_EQ(reused, 1);  // this process's own block, not opened again
    found.block->Unlock();
    core::ReleaseSharedMemory(&found);
  }
  core::SharedMemory none;
  EXPECT_EQ(core::GetSharedPad(kPadB, &none, nullptr), -11);
  EXPECT_EQ(none.block, nullptr);
  EXPECT_EQ(core::APIClosePad(static_cast<int>(pad->info.index)), 0);
}

// The NFC mode the holder set travels with its record; reading it needs no
// open (which the holder's pad would refuse).
TEST_F(ShmTest, NfcModeOfHeldPadComesFromItsHolder) {
  vxsim::PadConfig cfg = Config(22, 1, 40);
  cfg.padId = kPadA;
  AddSim(cfg, "COM7");
  Holder holder({"COM7"});
  ASSERT_TRUE(holder.WaitFor("ready"));
  holder.Send("nfc 0 3");
  ASSERT_EQ(holder.Line(), "nfc 0 0 3");
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = Listed(kPadA);
  ASSERT_NE(pad, nullptr);
  ASSERT_EQ(pad->sharing.sharedpadflag, 1);
  int32_t mode = commands::kNfcModeRead;
  EXPECT_EQ(commands::APISetNFCReader(static_cast<int>(pad->info.index), &mode), 0);
  EXPECT_EQ(mode, 3);
  holder.Send("nfc 0 1");
  ASSERT_EQ(holder.Line(), "nfc 0 0 1");
  mode = commands::kNfcModeRead;
  EXPECT_EQ(commands::APISetNFCReader(static_cast<int>(pad->info.index), &mode), 0);
  EXPECT_EQ(mode, 1);
  // Setting it is the holder's business.
  mode = 2;
  EXPECT_EQ(commands::APISetNFCReader(static_cast<int>(pad->info.index), &mode), -4);
}

TEST_F(ShmTest, DescriptorArguments) {
  EXPECT_EQ(core::GetSharedMemory(nullptr, nullptr), -1);
  core::SharedMemory d;
  d.size = core::kPadBlockSize;
  EXPECT_EQ(core::GetSharedMemory(&d, nullptr), -3);  // nil UUID
  d.uuid = *platform::UuidFromString("0b6e4b2c-6f0a-4c1e-9a55-1f2d3c4b5a69");
  d.size = 0;
  EXPECT_EQ(core::GetSharedMemory(&d, nullptr), -3);
  d.size = core::kPadBlockSize;
  ASSERT_EQ(core::GetSharedMemory(&d, nullptr), 0);
  EXPECT_EQ(core::GetSharedMemory(&d, nullptr), -3);  // already open
  d.block->Unlink();
  core::ReleaseSharedMemory(&d);
  EXPECT_EQ(d.block, nullptr);
}

// A process killed while it held the lock of the library-wide block: the
// next walk gets the lock back instead of waiting for it in vain.
TEST_F(ShmTest, LockOfKilledProcessIsRecovered) {
  AddSim(Pad(kPadA), "COM7");
  {
    Holder dying({"--die-holding-lock"});
    ASSERT_TRUE(dying.WaitFor("locked"));
    EXPECT_EQ(dying.Finish(), -1);
  }
  ASSERT_EQ(EnumerateCom({u"COM7"}), 0);
  PadDesk* pad = Listed(kPadA);
  ASSERT_NE(pad, nullptr);
  ASSERT_EQ(Open(static_cast<int>(pad->info.index)), 0);
  EXPECT_EQ(ChainPadIds(), std::vector<uint32_t>{kPadA});
  EXPECT_EQ(core::APIClosePad(static_cast<int>(pad->info.index)), 0);
}

}  // namespace
}  // namespace vx::shm::test
