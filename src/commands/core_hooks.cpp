/*
 * Fills a core-layer PadCommandHooks table with command-layer functions and installs it through
 * SetPadCommandHooks, so core code can reach pad commands by pad index. Where a hook's signature
 * differs from the API command, a small adapter supplies the fixed arguments: a null pointer, a
 * factory-settings code, zero coordinates or a content-signing RsaCall. Two adapters first resolve
 * the index to a descriptor through GetPadDesk.
 */
#include "commands/core_hooks.h"

#include "commands/crypto/crypto_commands.h"
#include "commands/crypto/aes_exchange.h"
#include "commands/crypto/pad_crypto.h"
#include "core/pad_list.h"
#include "commands/device/device_commands.h"
#include "commands/display/display_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "core/pad_command_hooks.h"

namespace vx::commands {

namespace {

// The hook takes no window data, so nullptr is passed as APISetSignatureWindow's second argument.
int ClearSignatureWindow(int index, int window) { return APISetSignatureWindow(index, nullptr, window); }

// value is this call's own copy, so its address stays valid only while APIAdvancedButton runs.
int AdvancedButton(int index, int code, int32_t value) {
  return APIAdvancedButton(index, code, 0, nullptr, &value);
}

int ReadPressureLevel(int index, uint32_t* level) {
  return APIFactorySettings(index, kFactoryReadPressureLevel, level, nullptr, 0);
}

int WritePressureLevel(int index, uint32_t* level) {
  return APIFactorySettings(index, kFactoryWritePressureLevel, level, nullptr, 0);
}

// entry is a by-value parameter, so &entry points at this call's copy. The text buffer and its
// size go through unchanged.
int ReadPadLogText(int index, uint32_t entry, char* text, size_t size) {
  return APIFactorySettings(index, kFactoryReadLogText, &entry, text, size);
}

// Sends zero for every coordinate argument and null for the last one.
int DrawIdleStore(int index) { return APIDrawStoredImage(index, 0, 0, 0, 0, nullptr); }

int StartKeyThread(int index) { return StartPuk3Thread(vx::core::GetPadDesk(index)); }

void ForgetCrypto(int index) { ForgetPadCrypto(vx::core::GetPadDesk(index)); }

// Sets the first value of a default RsaCall to csfn::kLeave and sends it as a kContentSigning
// request. The rest of the call keeps its default state.
int LeaveContentSigning(int index) {
  RsaCall call;
  call.value[0] = csfn::kLeave;
  return APIRSAEncrypt(index, rsafn::kContentSigning, &call);
}

}  // namespace

// hooks starts default-constructed and is handed whole to SetPadCommandHooks. A hook not assigned
// below keeps its default.
void InstallCoreCommandHooks() {
  vx::core::PadCommandHooks hooks;
  hooks.setled = &APISetLED;
  hooks.clearsignaturewindow = &ClearSignatureWindow;
  hooks.advancedbutton = &AdvancedButton;
  hooks.setnfcreader = &APISetNFCReader;
  hooks.readpressurelevel = &ReadPressureLevel;
  hooks.writepressurelevel = &WritePressureLevel;
  hooks.readpadlogtext = &ReadPadLogText;
  hooks.drawidlestore = &DrawIdleStore;
  hooks.leavecontentsigning = &LeaveContentSigning;
  hooks.startkeythread = &StartKeyThread;
  hooks.forgetcrypto = &ForgetCrypto;
  vx::core::SetPadCommandHooks(hooks);
}

}  // namespace vx::commands
