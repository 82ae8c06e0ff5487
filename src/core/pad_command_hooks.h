#pragma once
#include <cstddef>
#include <cstdint>

// The pad commands that opening and closing a pad send. They belong to the
// command layer, which sits above this one, so that layer hands them down:
// vx::commands::InstallCoreCommandHooks() must run before the first
// APIOpenPad / APIClosePad (the controller does it next to APIInit; tests do
// it in their fixtures). Each returns 0 or a negative status.
namespace vx::core {

struct PadCommandHooks {
  int (*setled)(int index, uint32_t flags) = nullptr;
  // Signature window n inactive (no rectangle).
  int (*clearsignaturewindow)(int index, int window) = nullptr;
  // APIAdvancedButton with a plain value (codes 7, 8 and 19 here).
  int (*advancedbutton)(int index, int code, int32_t value) = nullptr;
  // In: the mode to set, -1 to read; out: the mode.
  int (*setnfcreader)(int index, int32_t* mode) = nullptr;
  int (*readpressurelevel)(int index, uint32_t* level) = nullptr;
  int (*writepressurelevel)(int index, uint32_t* level) = nullptr;
  // The pad's log text number `entry` into text (zero-terminated, multibyte).
  int (*readpadlogtext)(int index, uint32_t entry, char* text, size_t size) = nullptr;
  // Store 0 drawn into display memory 0 (the idle screen of older pads).
  int (*drawidlestore)(int index) = nullptr;
  // The pad cryptography's function 19 at open: the pad leaves a content
  // signing an earlier application may have left it in.
  int (*leavecontentsigning)(int index) = nullptr;
  // Starts the key thread of the AES key exchange (aesmodes 2 and 3).
  int (*startkeythread)(int index) = nullptr;
  // At close: waits for the key thread and drops the pad's keys, chain,
  // signing context and last message (key bytes wiped), so that nothing of
  // one session's cryptography stays in memory for the next.
  void (*forgetcrypto)(int index) = nullptr;
};

void SetPadCommandHooks(const PadCommandHooks& hooks);
// The installed commands; null when none were installed.
const PadCommandHooks* GetPadCommandHooks();

}  // namespace vx::core
