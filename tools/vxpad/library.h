#pragma once
// The library as vxpad uses it: one session per run, the opened pad as an
// object that closes it again, and failures as exceptions carrying the
// library's own message text.
#include <stdexcept>
#include <string>

namespace vxtool {

// The library's message for a status code, fetched the two-call way.
std::string ErrorText(int code);

// A failed library call: "<what>: <message of the code>".
class LibraryError : public std::runtime_error {
 public:
  LibraryError(const std::string& what, int code);
  int code() const { return code_; }

 private:
  int code_;
};

// A failure of vxpad itself (a file it cannot write, a signature that never came).
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ctrl-C during a command: main exits with 130.
class Interrupted {};

// Throws LibraryError for a negative status; passes results through.
int Check(int status, const std::string& what);

// The library from the first call to VXControlExit.
class Library {
 public:
  // `ports` is a port list as VXDeviceSetComPort takes it ("HID;7;IP=host:port");
  // empty keeps the library's default (USB pads only).
  explicit Library(const std::string& ports);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Searches the ports; the number of pads found.
  int PadCount();
};

// One opened pad, closed when the object goes.
class OpenPad {
 public:
  OpenPad(int index, bool eraseDisplay);
  ~OpenPad();
  OpenPad(const OpenPad&) = delete;
  OpenPad& operator=(const OpenPad&) = delete;
  int index() const { return index_; }

 private:
  int index_;
};

// What the pad list says about one pad (no need to open it).
struct PadInfo {
  int index = 0;
  int model = 0;
  std::string serial;
  std::string firmware;
  int connection = -1;  // 0 USB HID, 1 USB, 2 serial, 3 TCP/IP
  int comPort = 0;
  std::string address;  // "host:port" of a network pad
  int capabilities = 0;
  int holder = 0;  // another process holding the pad: its id, -1 when unknown; 0 none
};
PadInfo ReadPadInfo(int index);

}  // namespace vxtool
