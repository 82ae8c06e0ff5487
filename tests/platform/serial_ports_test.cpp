#include "platform/serial_ports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vx::platform {
namespace {

namespace fs = std::filesystem;

class SerialPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vxdev-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    for (const char* n : {"ttyUSB0", "ttyUSB2", "ttyACM1", "ttyS0", "ttyUSBx", "tty1", "ttyACM"})
      std::ofstream(dir_ / n).put('x');
  }
  void TearDown() override { fs::remove_all(dir_); }
  // (name, device) with devices of the fake folder given by file name.
  std::vector<std::pair<std::u16string, std::string>> List(const char* env) {
    std::vector<std::pair<std::u16string, std::string>> out;
    const std::string prefix = dir_.string() + "/";
    for (const ComPort& p : ListComPorts(dir_.string(), env)) {
      const std::string number = std::to_string(p.number);
      EXPECT_EQ(p.name, u"COM" + std::u16string(number.begin(), number.end()));
      const bool local = p.device.rfind(prefix, 0) == 0;
      out.emplace_back(p.name, local ? p.device.substr(prefix.size()) : p.device);
    }
    return out;
  }
  fs::path dir_;
};

TEST_F(SerialPortsTest, MachinePortsGetComNumbersAndTheVariableWins) {
  using V = std::vector<std::pair<std::u16string, std::string>>;
  // ttyS0 is a plain file here, not a UART: it is not listed.
  EXPECT_EQ(List(nullptr), (V{{u"COM33", "ttyUSB0"}, {u"COM35", "ttyUSB2"}, {u"COM66", "ttyACM1"}}));
  EXPECT_EQ(List("COM7=/tmp/pad0; COM35 = /tmp/pad1 ;junk;COM=/x;COMx=/y;COM0=/z;COM9="),
            (V{{u"COM7", "/tmp/pad0"}, {u"COM33", "ttyUSB0"}, {u"COM35", "/tmp/pad1"}, {u"COM66", "ttyACM1"}}));
  // An entry naming a machine device replaces that device's machine name.
  const std::string usb0 = (dir_ / "ttyUSB0").string();
  EXPECT_EQ(List(("COM3=" + usb0).c_str()), (V{{u"COM3", "ttyUSB0"}, {u"COM35", "ttyUSB2"}, {u"COM66", "ttyACM1"}}));
}

}  // namespace
}  // namespace vx::platform
