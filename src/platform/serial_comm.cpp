/*
 * Builds the serial port list from three sources in order: the environment variable, the
 * SERIALCOMM key of the machine tree, then the devices found under /dev. AddPort drops entries
 * with an empty name or device and keeps only the first entry for each port name, compared
 * exactly. As a result, earlier sources win over later ones.
 */
#include "platform/serial_comm.h"

#include <algorithm>
#include <cstdlib>

#include "platform/registry.h"
#include "platform/serial_ports.h"
#include "platform/utf16.h"

namespace vx::platform {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void AddPort(std::vector<SerialCommPort>& ports, std::string_view name, std::string_view device) {
  if (name.empty() || device.empty()) return;
  for (const SerialCommPort& p : ports) {
    if (p.name == name) return;
  }
  ports.push_back({std::string(name), std::string(device)});
}

}  // namespace

std::vector<SerialCommPort> ParseSerialCommVariable(std::string_view value) {
  std::vector<SerialCommPort> ports;
  while (!value.empty()) {
    // find returns npos when there is no ';'. The min clamps it, so the last entry is the rest of
    // the text.
    const size_t end = std::min(value.find(';'), value.size());
    const std::string_view entry = value.substr(0, end);
    // This also skips the ';'. The min stops it from passing the end after the last entry.
    value.remove_prefix(std::min(end + 1, value.size()));
    const size_t eq = entry.find('=');
    // An entry without '=', such as "COM7", is skipped.
    if (eq == std::string_view::npos) continue;
    AddPort(ports, Trim(entry.substr(0, eq)), Trim(entry.substr(eq + 1)));
  }
  return ports;
}

std::vector<SerialCommPort> ListSerialCommPorts() {
  std::vector<SerialCommPort> ports;
  if (const char* value = std::getenv(std::string(kSerialCommVariable).c_str())) {
    ports = ParseSerialCommVariable(value);
  }
  if (auto key = RegistryKey::Open(RegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM")) {
    for (const RegValue& v : key->Values()) {
      // The value data is the port name and the value name is the device, so the two are swapped
      // here.
      if (v.type == RegType::String) AddPort(ports, v.text, v.name);
    }
  }
  // Then the ports the machine has (its UARTs and USB serial adapters).
  // A device already named above keeps that name.
  for (const ComPort& p : ListComPorts("/dev", nullptr)) {
    // A device already listed under any name is not added again under its COM name.
    const bool named = std::any_of(ports.begin(), ports.end(), [&](const SerialCommPort& q) { return q.device == p.device; });
    if (!named) AddPort(ports, ToUtf8(p.name), p.device);
  }
  return ports;
}

}  // namespace vx::platform
