#pragma once
// Simulated pads on pseudo-terminals, the command layer started in this
// process, and vxshmholder as a second process that holds pads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "commands/core_hooks.h"
#include "commands/device/device_commands.h"
#include "common/child_process.h"
#include "common/simulated_ports.h"
#include "core/api_init.h"
#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"
#include "core/shared_memory.h"
#include "platform/shared_block.h"

namespace vx::shm::test {

// vxshmholder, the other process.
class Holder : public testcommon::ChildProcess {
 public:
  explicit Holder(const std::vector<std::string>& args) : ChildProcess(HOLDER_PATH, args) {}
};

class ShmTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    SetUpPorts("vxshm");
    commands::InstallCoreCommandHooks();
    const void* info = nullptr;
    ASSERT_EQ(core::APIInit(&info, 2), 0);
  }
  void TearDown() override {
    core::APIExit();
    TearDownPorts();
  }

  static platform::Uuid HeadUuid() { return *platform::UuidFromString(core::kHeadBlockUuid); }

  static vxsim::PadConfig Pad(uint32_t padid) {
    vxsim::PadConfig cfg = Config(16, 1, 40);
    cfg.padId = padid;
    return cfg;
  }

  static int EnumerateCom(std::vector<std::u16string> names) {
    std::vector<const char16_t*> list;
    for (const auto& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
    return core::APIEnumerateEx(0, list.data(), nullptr, 0);
  }
  static int Open(int index) {
    core::OpenPadParamsV4 p{};
    p.version = 4;
    p.aesmode = 1;
    return core::APIOpenPad(index, &p);
  }
  // The listed descriptor of pad `padid`, or null.
  static PadDesk* Listed(uint32_t padid) {
    for (PadDesk* p = core::PadListHead(); p; p = p->next) {
      if (p->info.padid == padid) return p;
    }
    return nullptr;
  }

  // The pad ids of the chain as the blocks themselves tell it, read with
  // handles of their own (as another process would).
  static std::vector<uint32_t> ChainPadIds(std::vector<platform::Uuid>* uuids = nullptr) {
    std::vector<uint32_t> ids;
    platform::SharedBlock::OpenStatus status;
    int error = 0;
    auto head = platform::SharedBlock::Open(HeadUuid(), core::kHeadBlockSize, &status, &error);
    if (!head) return ids;
    platform::Uuid next;
    std::memcpy(next.bytes.data(), head->data(), 16);
    while (!platform::IsNil(next) && ids.size() < 16) {
      if (uuids) uuids->push_back(next);
      auto b = platform::SharedBlock::Open(next, core::kPadBlockSize, &status, &error);
      if (!b) break;
      uint32_t padid = 0;
      std::memcpy(&padid, b->data() + core::kPadBlockRecord + offsetof(PadInfo, padid), 4);
      ids.push_back(padid);
      std::memcpy(next.bytes.data(), b->data() + core::kPadBlockNext, 16);
    }
    return ids;
  }

  static bool BlockExists(const platform::Uuid& id) {
    const int fd = ::shm_open(platform::SharedBlock::Name('F', id).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
};

}  // namespace vx::shm::test
