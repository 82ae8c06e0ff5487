/*
 * Checks that GetEnvironmentValue serves Windows variable names on Linux. USERPROFILE falls back
 * to HOME. COMMONPROGRAMFILES(x86) falls back to COMMONPROGRAMFILES and then to /etc/vxpad/common.
 * Any other name is looked up exactly as given, and its UTF-8 value is returned as UTF-16 when
 * asked by a u16 name. EnvGuard records each variable before changing it and puts it back when it
 * goes out of scope.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace {

using vx::platform::GetEnvironmentValue;

// Sets or clears variables for one test and restores them afterwards.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restoring in reverse order means a variable that was Set twice ends with the value it had
  // before the first Set, because that earliest saved entry is applied last.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Environment, WindowsVariablesHaveLinuxStandIns) {
  struct Case {
    const char* userprofile;
    const char* common;
    const char* common86;
    const char* name;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "USERPROFILE", "/home/tester"},
      {"/profile", nullptr, nullptr, "USERPROFILE", "/profile"},
      {nullptr, nullptr, nullptr, "userprofile", "/home/tester"},
      {nullptr, nullptr, nullptr, "COMMONPROGRAMFILES", "/etc/vxpad/common"},
      {nullptr, nullptr, nullptr, "COMMONPROGRAMFILES(x86)", "/etc/vxpad/common"},
      {nullptr, "/c", nullptr, "COMMONPROGRAMFILES(x86)", "/c"},
      {nullptr, "/c", "/c86", "COMMONPROGRAMFILES(x86)", "/c86"},
      {nullptr, "/c", "/c86", "COMMONPROGRAMFILES", "/c"},
  };
  for (const Case& c : cases) {
    // The guard lives inside the loop, so each case starts from the variables restored after the
    // previous case. HOME is fixed so the USERPROFILE fallback gives a known path.
    EnvGuard env;
    env.Set("HOME", "/home/tester");
    env.Set("USERPROFILE", c.userprofile);
    env.Set("COMMONPROGRAMFILES", c.common);
    env.Set("COMMONPROGRAMFILES(x86)", c.common86);
    EXPECT_EQ(GetEnvironmentValue(std::string_view(c.name)), c.expected) << c.name;
  }
}

TEST(Environment, OtherNamesAreLookedUpAsTheyAre) {
  EnvGuard env;
  // These are UTF-8 bytes; the u16 lookup below must return them converted, as é t é.
  env.Set("VX_ENV_TEST", "\xC3\xA9t\xC3\xA9");
  env.Set("VX_ENV_ABSENT", nullptr);
  EXPECT_EQ(GetEnvironmentValue(std::u16string_view(u"VX_ENV_TEST")), u"\u00e9t\u00e9");
  EXPECT_FALSE(GetEnvironmentValue(std::string_view("VX_ENV_ABSENT")));
  // The lowercase spelling is not found: unlike the Windows names above, other names are matched
  // case-sensitively.
  EXPECT_FALSE(GetEnvironmentValue(std::string_view("vx_env_test")));
}

}  // namespace
