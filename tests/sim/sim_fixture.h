// A virtual pad served on a pty with a host end opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "pad.h"
#include "pty_host.h"
#include "serial_server.h"

namespace simtest {

struct SimPort {
  explicit SimPort(const vxsim::PadConfig& cfg, uint32_t hostBaud = 0) : pad(cfg), server(pad) {
    std::string err;
    started = server.Start(dir.File("pad0"), &err);
    EXPECT_TRUE(started) << err;
    host = std::make_unique<PtyHost>(dir.File("pad0"), hostBaud ? hostBaud : cfg.baud);
    EXPECT_TRUE(host->ok());
  }

  TempDir dir;
  vxsim::Pad pad;
  vxsim::SerialServer server;
  bool started = false;
  std::unique_ptr<PtyHost> host;
};

inline vxsim::PadConfig Config(int model, int major = 2, int minor = 20) {
  vxsim::PadConfig c;
  c.model = model;
  c.fwMajor = major;
  c.fwMinor = minor;
  return c;
}

}  // namespace simtest
