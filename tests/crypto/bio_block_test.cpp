// The pad block decoder against blocks built from the documented layout.
#include <gtest/gtest.h>

#include "crypto/bio_block_encoder.h"
#include "sigdata/container/bio_block.h"

using namespace vx::sigdata;

namespace {

std::array<uint8_t, 32> TestKey() {
  std::array<uint8_t, 32> k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(0xA0 + i);
  return k;
}

// The plan has four points, one encrypted record and two clear records. The IV bytes are multiples
// of 3.
vxtest::BioBlockPlan Plan() {
  vxtest::BioBlockPlan s;
  s.points = {{100, 200, 0, 0}, {110, 210, 300, 4}, {120, 215, 512, 8}, {130, 220, 0, 12}};
  s.encryptedExtra = vxtest::ExtraRecord(7, "inside");
  s.clearExtra = vxtest::ExtraRecord(1, "SN4711");
  auto t = vxtest::ExtraRecord(2, "20261213113000");
  s.clearExtra.insert(s.clearExtra.end(), t.begin(), t.end());
  for (size_t i = 0; i < s.iv.size(); ++i) s.iv[i] = static_cast<uint8_t>(i * 3);
  return s;
}

}  // namespace

TEST(BioBlock, DecryptsPointsHashesAndExtraData) {
  // Each hash 2 algorithm is paired with 0, 1 or 2 extra zero blocks. Zero fill after C must
  // therefore be accepted and left out of hash 2.
  for (uint32_t hash2 : {1u, 2u, 3u}) {
    auto plan = Plan();
    plan.hash2Algorithm = hash2;
    plan.extraPadding = hash2 - 1;  // zero fill after the content is allowed
    const auto block = vxtest::BioBlock(plan, TestKey());
    BioBody body;
    ASSERT_EQ(DecryptBioBlock(block, TestKey(), &body), 0) << hash2;
    ASSERT_EQ(body.points.size(), 4u);
    EXPECT_EQ(body.points[2], (RawPointRecord{120, 215, 512, 8}));
    EXPECT_EQ(body.hash1Algorithm, 2u);
    EXPECT_EQ(body.hash1, std::vector<uint8_t>(32, 0xD1));
    EXPECT_EQ(body.hash2Algorithm, hash2);
    // Encrypted records come back as raw bytes, exactly as planned.
    EXPECT_EQ(body.extraRecords, plan.encryptedExtra);
    BioBlockView view;
    // ReadBioBlock needs no key: it only splits the clear parts, so the clear records can be
    // parsed.
    ASSERT_EQ(ReadBioBlock(block, &view), 0);
    std::vector<ExtraDataRecord> clear;
    ASSERT_EQ(ReadExtraRecords(view.clearExtra, &clear), 0);
    ASSERT_EQ(clear.size(), 2u);
    EXPECT_EQ(clear[0].type, 1u);
    EXPECT_EQ(std::string(clear[1].data.begin(), clear[1].data.end()), "20261213113000");
  }
}

TEST(BioBlock, RefusesBlocksThatBreakTheRules) {
  struct Case {
    const char* what;
    std::function<void(vxtest::BioBlockPlan&)> change;
  } cases[] = {
      {"tag other than 132", [](auto& s) { s.tag = 133; }},
      {"body version 2", [](auto& s) { s.bodyVersion = 2; }},
      {"damaged hash 2", [](auto& s) { s.damageHash2 = true; }},
      {"unknown hash 2 algorithm", [](auto& s) { s.hash2Algorithm = 9; }},
      {"hash 1 length not its algorithm's", [](auto& s) { s.hash1.resize(20); }},
      {"encrypted record overrunning the body", [](auto& s) { s.encryptedExtra.erase(s.encryptedExtra.end() - 2, s.encryptedExtra.end()); }},
      {"clear record overrunning the block", [](auto& s) { s.clearExtra.pop_back(); }},
  };
  for (const auto& c : cases) {
    auto plan = Plan();
    c.change(plan);
    const auto block = vxtest::BioBlock(plan, TestKey());
    BioBody body;
    BioBlockView view;
    // A case passes when either clear-side step fails or the decrypt returns -3.
    const int rc = ReadBioBlock(block, &view) == 0 && ReadExtraRecords(view.clearExtra) == 0
                       ? DecryptBioBlock(block, TestKey(), &body)
                       : -3;
    EXPECT_EQ(rc, -3) << c.what;
  }
  // Lengths in the clear header.
  auto block = vxtest::BioBlock(Plan(), TestKey());
  BioBody body;
  // Offset 4 holds the encrypted length, set here to 0, a wrong size and a near-maximal value.
  // Offset 8 holds the clear-extra length.
  for (auto [at, value] : {std::pair<size_t, uint32_t>{4, 0}, {4, 168}, {4, 0xFFFFFFF0}, {8, 0xFFFFFFFF}}) {
    auto bad = block;
    vxtest::SetLe32(bad, at, value);
    EXPECT_EQ(DecryptBioBlock(bad, TestKey(), &body), -3) << at << " " << value;
  }
  // 27 bytes is one short of the 28-byte header with its IV.
  EXPECT_EQ(DecryptBioBlock(std::vector<uint8_t>(block.begin(), block.begin() + 27), TestKey(), &body), -3);
  // A wrong key gives a body whose rules or hash 2 fail.
  auto wrong = TestKey();
  wrong[0] ^= 0x80;
  EXPECT_EQ(DecryptBioBlock(block, wrong, &body), -3);
  // A 16-byte key is refused with -3 as well.
  EXPECT_EQ(DecryptBioBlock(block, std::span(wrong.data(), 16), &body), -3);
}

TEST(BioBlock, UnknownHash1IsLoggedAndDropped) {
  auto plan = Plan();
  plan.hash1Algorithm = 7;
  plan.hash1.assign(10, 1);
  std::vector<std::string> lines;
  BioBody body;
  ASSERT_EQ(DecryptBioBlock(vxtest::BioBlock(plan, TestKey()), TestKey(), &body,
                            [&](const std::string& l) { lines.push_back(l); }),
            0);
  // An unknown hash 1 algorithm is not fatal. The block decodes with hash 1 cleared, and one line
  // is logged.
  EXPECT_EQ(body.hash1Algorithm, 0u);
  EXPECT_TRUE(body.hash1.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"Hash 1: unknown hashalgo enum 7"});
  plan = Plan();
  plan.hash2Algorithm = 5;
  lines.clear();
  EXPECT_EQ(DecryptBioBlock(vxtest::BioBlock(plan, TestKey()), TestKey(), &body,
                            [&](const std::string& l) { lines.push_back(l); }),
            -3);
  // An unknown hash 2 algorithm refuses the block with -3 and logs the matching line.
  EXPECT_EQ(lines, std::vector<std::string>{"Hash 2: unknown hashalgo enum 5"});
}
