/*
 * Reads the command layer's ini file into its configuration. IniReader loads the file once and
 * looks keys up in section "Option", giving the missing-key text when the key or the file is
 * absent. ReadIniFile starts from the current configuration and overrides each field its key
 * allows. It then stamps the version and stores the result through APISetConfig, logging the
 * values only on success. ParseIniInt turns key text into numbers the way _wtoi does.
 */
#include "core/ini_config.h"

#include <climits>
#include <string>

#include "core/config_record.h"
#include "link/api_log.h"
#include "platform/environment.h"
#include "platform/ini_file.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

constexpr std::u16string_view kSection = u"Option";
// Longer values are cut to this many characters.
constexpr size_t kValueChars = 253;  // a 254-character buffer

// Only these three spellings count as yes; "YES " or "y" do not.
bool IsYes(std::u16string_view value) { return value == u"YES" || value == u"Yes" || value == u"yes"; }

// Looks keys up the way GetPrivateProfileString does, with "ERROR" for a
// missing key; the file is read once.
struct IniReader {
  std::optional<platform::IniFile> file;
  std::u16string Text(std::u16string_view key) const {
    std::optional<std::string> value;
    if (file) value = file->Value(platform::ToUtf8(kSection), platform::ToUtf8(key));
    // A missing file reads like a file whose keys are all missing.
    if (!value) return std::u16string(platform::kIniMissing);
    std::u16string text = platform::ToUtf16(*value);
    if (text.size() > kValueChars) text.resize(kValueChars);
    return text;
  }
  // None when the key is missing.
  std::optional<int> Number(std::u16string_view key) const {
    const std::u16string text = Text(key);
    // A key whose text equals the missing-key marker also reads as missing.
    if (text == platform::kIniMissing) return std::nullopt;
    return ParseIniInt(text);
  }
};

// Sets or clears one log flag from yes/no keys; all keys missing leaves it.
void ApplyLogFlag(int32_t& flags, int32_t bit, std::initializer_list<std::u16string> values) {
  bool present = false;
  for (const std::u16string& v : values) {
    if (IsYes(v)) {
      flags |= bit;
      return;
    }
    present = present || v != platform::kIniMissing;
  }
  // For example LogVXPad=No with Logging absent clears the bit, while both keys absent leave it as
  // configured.
  if (present) flags &= ~bit;
}

}  // namespace

std::filesystem::path CommandLayerIniPath() {
  const std::filesystem::path tail = std::filesystem::path("Tolvarin") / "config" / "VXPad.ini";
  // The x86 directory wins only when the file exists there; a failed existence check counts as
  // absent.
  if (auto dir = platform::GetEnvironmentValue(std::string_view("COMMONPROGRAMFILES(x86)"))) {
    const std::filesystem::path candidate = std::filesystem::path(*dir) / tail;
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  const auto dir = platform::GetEnvironmentValue(std::string_view("COMMONPROGRAMFILES"));
  return std::filesystem::path(dir.value_or(std::string(platform::kCommonFilesDir))) / tail;
}

int ParseIniInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The sum is held at INT_MAX+1, so "-2147483648" gives INT_MIN while "99999999999" gives
    // INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

int ReadIniFile(const std::filesystem::path& path) {
  ApiConfig c = CurrentConfig();
  const IniReader ini{platform::IniFile::Load(path)};

  if (auto v = ini.Number(u"BufferSize"); v && *v > 0) c.comimagexmitbufsize = *v;
  if (auto v = ini.Number(u"BufferWait")) {
    if (*v >= 0) c.comimagexmitbufpause = *v;
  } else {
    // A missing BufferWait resets the pause to 0, whereas a negative value keeps the current one.
    c.comimagexmitbufpause = 0;
  }
  // These follow the com values just set: BufferSizeVCom=0 copies the new comimagexmitbufsize, so
  // the order of these lines matters.
  if (auto v = ini.Number(u"BufferSizeVCom")) c.vcomimagexmitbufsize = *v < 1 ? c.comimagexmitbufsize : *v;
  if (auto v = ini.Number(u"BufferWaitVCom")) c.vcomimagexmitbufpause = *v < 0 ? c.comimagexmitbufpause : *v;

  ApplyLogFlag(c.logflags, kLogFlagApi, {ini.Text(u"LogVXPad"), ini.Text(u"Logging")});
  ApplyLogFlag(c.logflags, kLogFlagVirtualChannel, {ini.Text(u"LogVXVCPad")});

  if (auto v = ini.Number(u"CompressionMode")) {
    if (*v == 0 || *v == 1) c.redcompflag = *v;
  } else {
    // Only 0 or 1 are taken, and a missing key restores 1.
    c.redcompflag = 1;
  }
  if (auto v = ini.Number(u"SensorThreshold")) c.sensorthreshold = *v;
  if (auto v = ini.Number(u"VCTimeoutStd")) c.cvctimeoutstd = *v;
  if (auto v = ini.Number(u"VCTimeoutOpen")) c.cvctimeoutopen = *v;
  if (auto v = ini.Number(u"AdditionalIPWaitTime")) c.additionalipwaittime = *v;

  c.version = kConfigVersion;
  const int status = APISetConfig(&c);
  // On failure nothing is logged and the status is passed on.
  if (status != 0) return status;

  const struct {
    const char* text;
    int32_t value;
  } lines[] = {
      {"TolvarinAPIMain: ReadIniFile() has set comimagexmitbufsize", c.comimagexmitbufsize},
      {"TolvarinAPIMain: ReadIniFile() has set comimagexmitbufpause", c.comimagexmitbufpause},
      {"TolvarinAPIMain: ReadIniFile() has set vcomimagexmitbufsize", c.vcomimagexmitbufsize},
      {"TolvarinAPIMain: ReadIniFile() has set vcomimagexmitbufpause", c.vcomimagexmitbufpause},
      {"TolvarinAPIMain: ReadIniFile() has set logflags", c.logflags},
      {"TolvarinAPIMain: ReadIniFile() has set redcompflag", c.redcompflag},
      {"TolvarinAPIMain: ReadIniFile() has set sensorthreshold", c.sensorthreshold},
      {"TolvarinAPIMain: ReadIniFile() has set cvctimeoutstd", c.cvctimeoutstd},
      {"TolvarinAPIMain: ReadIniFile() has set cvctimeoutopen", c.cvctimeoutopen},
      {"TolvarinAPIMain: ReadIniFile() has set additionalipwaittime", c.additionalipwaittime},
  };
  for (const auto& line : lines) link::ApiLog(line.text, line.value);
  return 0;
}

}  // namespace vx::core
