// The other process of the sharing tests. Opens the pads on the COM ports
// named on the command line and holds them, answering one command a line
// on stdin:
//   close <index>   closes that pad       -> "closed <index> <status>"
//   nfc <index> <m> sets the NFC mode     -> "nfc <index> <status> <mode>"
//   quit            lets go of everything and ends
// Started with "--die-holding-lock" it instead takes the lock of the
// library-wide block and kills itself with it held.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands/core_hooks.h"
#include "commands/device/device_commands.h"
#include "core/api_init.h"
#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"
#include "core/shared_memory.h"
#include "platform/shared_block.h"

namespace {

int DieHoldingLock() {
  using vx::platform::SharedBlock;
  SharedBlock::OpenStatus status;
  int error = 0;
  auto head = SharedBlock::Open(*vx::platform::UuidFromString(vx::core::kHeadBlockUuid), vx::core::kHeadBlockSize,
                                &status, &error);
  if (!head || head->Lock(1000, &error) != SharedBlock::LockStatus::kLocked) return 2;
  std::printf("locked\n");
  std::fflush(stdout);
  ::raise(SIGKILL);
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--die-holding-lock") return DieHoldingLock();
  vx::commands::InstallCoreCommandHooks();
  const void* info = nullptr;
  if (vx::core::APIInit(&info, 2) != 0) return 2;
  std::vector<std::u16string> names;
  for (int i = 1; i < argc; ++i) names.emplace_back(argv[i], argv[i] + std::char_traits<char>::length(argv[i]));
  std::vector<const char16_t*> list;
  for (const auto& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  if (vx::core::APIEnumerateEx(0, list.data(), nullptr, 0) != 0) return 2;
  vx::core::OpenPadParamsV4 params{};
  params.version = 4;
  params.aesmode = 1;
  for (size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i);
    const int ret = vx::core::APIOpenPad(index, &params);
    const PadDesk* pad = vx::core::GetPadDesk(index);
    std::printf("opened %d %d %u\n", index, ret, pad ? pad->info.padid : 0u);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    if (line.rfind("close ", 0) == 0) {
      const int index = std::stoi(line.substr(6));
      std::printf("closed %d %d\n", index, vx::core::APIClosePad(index));
      std::fflush(stdout);
    }
    int index = 0, mode = 0;
    if (std::sscanf(line.c_str(), "nfc %d %d", &index, &mode) == 2) {
      const int status = vx::commands::APISetNFCReader(index, &mode);
      std::printf("nfc %d %d %d\n", index, status, mode);
      std::fflush(stdout);
    }
  }
  vx::core::APIExit();
  return 0;
}
