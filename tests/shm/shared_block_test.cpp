// The platform's shared block: private to its user, zero-filled when new,
// its holder mark dropped by the kernel with the holder.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shm_fixture.h"

namespace vx::shm::test {
namespace {

using platform::SharedBlock;

class SharedBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vxshmblock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("VXPAD_REGISTRY_DIR", dir_.c_str(), 1);
    id_ = *platform::UuidFromString("5d1e7c0a-2b3f-4a6d-8e9c-0f1a2b3c4d5e");
  }
  void TearDown() override {
    ::shm_unlink(SharedBlock::Name('M', id_).c_str());
    ::shm_unlink(SharedBlock::Name('F', id_).c_str());
    ::unsetenv("VXPAD_REGISTRY_DIR");
    ::rmdir(dir_.c_str());
  }
  std::unique_ptr<SharedBlock> Open(SharedBlock::OpenStatus* status = nullptr) {
    SharedBlock::OpenStatus s;
    int error = 0;
    return SharedBlock::Open(id_, 276, status ? status : &s, &error);
  }
  std::string dir_;
  platform::Uuid id_;
};

TEST_F(SharedBlockTest, NamesCarryUserAndStayShort) {
  const std::string m = SharedBlock::Name('M', id_);
  const std::string f = SharedBlock::Name('F', id_);
  EXPECT_EQ(m.rfind("/vxpad-" + std::to_string(::geteuid()) + "-", 0), 0u) << m;
  EXPECT_NE(m.find("-M5d1e7c0a-2b3f-4a6d-8e9c-0f1a2b3c4d5e"), std::string::npos) << m;
  EXPECT_NE(f.find("-F5d1e7c0a-2b3f-4a6d-8e9c-0f1a2b3c4d5e"), std::string::npos) << f;
  EXPECT_LE(m.size(), 64u);
  // Another registry, another machine: other names.
  ::setenv("VXPAD_REGISTRY_DIR", "/tmp/elsewhere", 1);
  EXPECT_NE(SharedBlock::Name('M', id_), m);
}

TEST_F(SharedBlockTest, NewBlockIsZeroAndSeenByEveryOpener) {
  auto a = Open();
  ASSERT_TRUE(a);
  for (size_t i = 0; i < a->size(); ++i) ASSERT_EQ(a->data()[i], 0) << i;
  a->data()[100] = 0x5A;
  auto b = Open();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->data()[100], 0x5A);
  struct stat st {};
  const int fd = ::shm_open(SharedBlock::Name('F', id_).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fstat(fd, &st), 0);
  ::close(fd);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A block of our name that others may write to is not ours: it may have
// been planted to feed us records.
TEST_F(SharedBlockTest, BlockOpenToOthersIsRefused) {
  for (char kind : {'F', 'M'}) {
    const std::string name = SharedBlock::Name(kind, id_);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    ::close(fd);
    SharedBlock::OpenStatus status = SharedBlock::OpenStatus::kOk;
    EXPECT_FALSE(Open(&status)) << kind;
    EXPECT_EQ(status, SharedBlock::OpenStatus::kForeign) << kind;
    ::shm_unlink(SharedBlock::Name('M', id_).c_str());
    ::shm_unlink(SharedBlock::Name('F', id_).c_str());
  }
}

TEST_F(SharedBlockTest, HolderMarkFollowsItsOwner) {
  auto mine = Open();
  auto other = Open();  // another open file description, as another process has
  ASSERT_TRUE(mine && other);
  EXPECT_FALSE(other->Held());
  EXPECT_EQ(other->HolderPid(), 0);
  ASSERT_TRUE(mine->Hold());
  EXPECT_TRUE(other->Held());
  EXPECT_EQ(other->HolderPid(), ::getpid());
  mine.reset();  // closing lets go, as the end of the process does
  EXPECT_FALSE(other->Held());
  EXPECT_EQ(other->HolderPid(), 0);
}

TEST_F(SharedBlockTest, LockIsTimedAndExclusive) {
  auto a = Open();
  auto b = Open();
  ASSERT_TRUE(a && b);
  int error = 0;
  ASSERT_EQ(a->Lock(1000, &error), SharedBlock::LockStatus::kLocked);
  bool got = true;
  std::thread t([&] { got = b->Lock(100, &error) != SharedBlock::LockStatus::kFailed; });
  t.join();
  EXPECT_FALSE(got);
  a->Unlock();
  EXPECT_EQ(b->Lock(1000, &error), SharedBlock::LockStatus::kLocked);
  b->Unlock();
}

}  // namespace
}  // namespace vx::shm::test
