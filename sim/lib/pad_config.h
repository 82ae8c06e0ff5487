// Start-up settings of one virtual pad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

struct PadConfig {
  int model = 12;  // any model number of the model table
  int fwMajor = 2;
  int fwMinor = 20;
  uint32_t baud = 115200;      // the only line speed the serial server answers at
  uint32_t padId = 0;          // 0: derived from the model number
  std::string serial;          // up to 16 characters; empty: derived from the pad id
  std::string penScriptPath;   // pen script played whenever a capture starts
  bool autosign = false;       // without a script: play the built-in signature at capture start
  // Taps on the display (x, y in display pixels) after the pen input of a
  // capture start: the n-th capture start taps the n-th position (buttons
  // such as OK, Retry, Cancel); once they are used up, nothing is tapped.
  struct Tap {
    double x = 0, y = 0;
  };
  std::vector<Tap> capturetaps;
  uint32_t sampleRate = 0;     // 0: the family's default rate
  // Pen playback speed: 1 = real time at the sample rate, 0 = as fast as
  // possible, 0.1 = ten times faster than real time.
  double penTimeScale = 1.0;
  // Firmware differs in what it reports of the pen outside the signature
  // windows while a signature is captured: touch data (0x5X, which the host
  // ignores during a capture, so hotspots stay silent then) or signing data
  // (0x4X for the whole sensor, the host keeps only what lies in a window,
  // so hotspots such as a Cancel button work during the capture).
  bool signingDataOutsideWindows = false;
  // Display memories (0: the model's count). Firmware differs in whether a
  // further memory keeps the screen while a signature is written.
  uint32_t displayCount = 0;
  // What the pad holds at power-on (see docs/pad-protocol.md): with `dirty`
  // every display memory starts with a pattern, as an earlier application
  // left it; the stores listed in `storedStores` start with a picture of
  // an earlier session; those in `protectedStores` are write-protected.
  bool dirty = false;
  std::vector<uint32_t> storedStores;
  std::vector<uint32_t> protectedStores;
  // Commands (first message byte) the pad answers with 0x98 instead of
  // carrying them out, and parameters whose reads and writes it answers as
  // refused (value length 0): firmware that does not offer them or fails
  // them. Tests may change PadState::refusedCommands / refusedParameters at
  // run time.
  std::vector<uint8_t> refuseCommands;
  // The pad falls idle when it has heard nothing from the host for this
  // long (0: only when told, Pad::EnterIdle); idle, it shows its slideshow
  // or standby store (see docs/pad-protocol.md).
  uint32_t idleAfterMs = 30000;
  std::vector<uint8_t> refuseParameters;
  // Firmware quirk of early Morva pads: a drawn image (0x84 + 0x60 data) is
  // answered with 0x91 instead of 0x94 once its data is in, and the pad
  // stays stuck in the transfer until it is reset (0x80).
  bool failDrawnImages = false;
  // Pad cryptography (see "Pad cryptography" in docs/pad-protocol.md): an
  // RSA pad with its own signing key; 4096-bit keys; AES-encrypted pen
  // data; an encryption key loaded in an earlier session.
  bool rsa = false;
  bool rsa4096 = false;
  bool encryptedPen = false;
  bool encryptionKey = false;
};

// Parses "2.20" into major 2, minor 20. Returns false on a malformed text.
bool ParseFirmware(const std::string& text, int& major, int& minor);

}  // namespace vxsim
