/*
 * ParsePortList splits semicolon-separated UTF-16 text into tokens and sorts each one into a kind:
 * the HID word, an IP entry, "all", a speed word, or else a number read the way wcstoul reads it.
 * It fills a PortSettings and a status count from those tokens. COM names are built from the
 * collected numbers, and virtual-channel names go ahead of COM1 or COM2. PortArray turns an
 * optional name list into a null-terminated array of pointers into the list's own strings, so the
 * list must outlive the array and stay unchanged while the array is in use.
 */
#include "controller/device/port_list.h"

#include <algorithm>
#include <string_view>

#include "controller/status.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

// Prefix of the virtual-channel port names; Numbered appends 1 or 2 to it.
constexpr std::u16string_view kVirtualChannelPort = u"VXCPAD";

// Exact match only, so callers list each accepted spelling; "hId" matches none of the HID words.
bool OneOf(std::u16string_view token, std::initializer_list<std::u16string_view> words) {
  return std::find(words.begin(), words.end(), token) != words.end();
}

// "IP=" somewhere, and from the fifth character on one ':' with at least one
// character after it.
bool IsIpEntry(std::u16string_view token) {
  // Shortest accepted entry: "IP=a:1" has size 6, its colon sits at index 4, one character
  // follows, and no second colon follows, so it passes. A colon before index 4 is never looked at.
  // The caller has already checked that "IP=" occurs somewhere in the token.
  if (token.size() < 5) return false;
  const size_t colon = token.find(u':', 4);
  if (colon == std::u16string_view::npos || colon + 1 >= token.size()) return false;
  // A second colon after the first refuses the entry, e.g. "IP=h:1:2".
  return token.find(u':', colon + 1) == std::u16string_view::npos;
}

// wcstoul: leading blanks, an optional sign, decimal digits; 0 without any.
unsigned long ReadUnsigned(std::u16string_view token) {
  size_t i = 0;
  while (i < token.size() && (token[i] == u' ' || (token[i] >= u'\t' && token[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) negative = token[i++] == u'-';
  unsigned long value = 0;
  for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
    const unsigned long digit = static_cast<unsigned long>(token[i] - u'0');
    // Overflow saturates instead of wrapping. For "4294967296" the last step has value 429496729
    // and digit 6, and (4294967295 - 6) / 10 = 429496728 is smaller, so the result is 0xFFFFFFFF.
    if (value > (0xFFFFFFFFul - digit) / 10) return 0xFFFFFFFFul;
    value = value * 10 + digit;
  }
  // A minus sign wraps modulo 2^32: "-1" gives 0xFFFFFFFF and "-0" gives 0.
  return negative ? static_cast<unsigned long>(-static_cast<long long>(value)) & 0xFFFFFFFFul : value;
}

// For example, prefix u"COM" and n = 3 give u"COM3".
std::u16string Numbered(std::u16string_view prefix, unsigned long n) {
  std::u16string name(prefix);
  name += platform::ToUtf16(std::to_string(n));
  return name;
}

}  // namespace

ParsedPortList ParsePortList(const char16_t* text, bool forceVC) {
  ParsedPortList out;
  // Null or empty text keeps the default settings (usb 1, no COM list, no IP list, baud 0) and
  // status 0.
  if (!text || !*text) return out;  // USB only

  PortSettings& s = out.settings;
  // Once any text is given, USB is searched only if a HID token appears.
  s.usb = 0;
  bool all = false;
  std::vector<unsigned long> numbers;
  std::vector<std::u16string> ips;
  const std::u16string_view list(text);
  // The bound `start <= list.size()` visits the empty token after a trailing ';'; that token, like
  // the empty ones from ";;", is skipped.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(u';', start);
    if (end == std::u16string_view::npos) end = list.size();
    const std::u16string_view token = list.substr(start, end - start);
    start = end + 1;
    if (token.empty()) continue;
    if (OneOf(token, {u"HID", u"Hid", u"hid"})) {
      s.usb = 1;
    } else if (token.find(u"IP=") != std::u16string_view::npos) {
      if (IsIpEntry(token) && token.size() <= kMaxIpEntryChars &&
          std::find(ips.begin(), ips.end(), token) == ips.end())
        ips.emplace_back(token);
    } else if (OneOf(token, {u"all", u"All", u"ALL"})) {
      // After "all", later number tokens are ignored. Numbers read before it stay collected but
      // are not used.
      all = true;
    } else if (OneOf(token, {u"LowSpeed", u"lowspeed", u"LOWSPEED", u"VarenMorva", u"varenmorva", u"VARENMORVA"})) {
      // When several speed words appear, the last one wins.
      s.baud = 115200;
    } else if (OneOf(token, {u"HighSpeed", u"highspeed", u"HIGHSPEED", u"Bryla", u"bryla", u"BRYLA"})) {
      s.baud = 2000000;
    } else if (!all) {
      // Any other token is read as a number, even text such as "abc", which gives 0 and later the
      // name COM0. Duplicates are dropped by value, so "3;03" yields one entry.
      const unsigned long n = ReadUnsigned(token);
      if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    }
  }

  // Speed words alone name no port.
  if (s.usb == 0 && ips.empty() && numbers.empty() && !all) {
    // Nothing to search: both lists go, the speed word stays.
    const uint32_t baud = s.baud;
    out.status = kCtlInvalidArgument;
    // Resetting the settings leaves both optional lists absent.
    out.settings = PortSettings{};
    out.settings.usb = 0;
    out.settings.baud = baud;
    return out;
  }

  // From here the IP list is present even when no IP entry was accepted.
  s.ip = std::move(ips);
  std::vector<std::u16string> com;
  // With "all" the COM list stays present but empty, which is the form meaning every COM port.
  if (!all) {
    if (forceVC) {
      com.push_back(Numbered(kVirtualChannelPort, 1));
      com.push_back(Numbered(kVirtualChannelPort, 2));
    }
    // Only the first 1 or 2 met gets a virtual-channel name; with forceVC both names already lead
    // the list. For example, "2;1" without forceVC gives VXCPAD2, COM2, COM1.
    bool virtualNamed = forceVC;
    for (unsigned long n : numbers) {
      // A session may reach COM1 or COM2 of the client through a virtual
      // channel: its port is searched first.
      if (!virtualNamed && (n == 1 || n == 2)) {
        com.push_back(Numbered(kVirtualChannelPort, n));
        virtualNamed = true;
      }
      com.push_back(Numbered(u"COM", n));
    }
  }
  s.com = std::move(com);
  out.status = s.usb + static_cast<int>(s.ip->size()) + (all ? 256 : static_cast<int>(numbers.size()));
  return out;
}

std::vector<const char16_t*> PortArray(const std::optional<std::vector<std::u16string>>& list) {
  std::vector<const char16_t*> array;
  // An absent list gives an empty vector. A present but empty list gives a single nullptr, a
  // terminator with no names before it.
  if (!list) return array;
  array.reserve(list->size() + 1);
  for (const std::u16string& name : *list) array.push_back(name.c_str());
  array.push_back(nullptr);
  return array;
}

}  // namespace vx::controller
