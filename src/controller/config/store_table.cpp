/*
 * Reads the application store table from VXPadStores.ini. Each numbered Application section with a
 * usable Name becomes one row, whose first store is the running sum of the counts of the rows
 * before it.
 */
#include "controller/config/store_table.h"

#include <string>

#include "controller/config/settings_reader.h"
#include "platform/ini_file.h"

namespace vx::controller {

namespace {
constexpr int kMaxApplications = 32;
constexpr size_t kMaxNameChars = 255;
// Room enough to see that a name is too long.
constexpr size_t kNameBuffer = 1024;
}  // namespace

std::vector<StoreOwner> ReadStoreTable(const std::filesystem::path& file) {
  std::vector<StoreOwner> rows;
  int sum = 0;
  for (int i = 1; i <= kMaxApplications; ++i) {
    const std::string s = "Application" + std::to_string(i);
    const std::u16string section(s.begin(), s.end());
    const std::u16string name = platform::ReadProfileString(section, u"Name", platform::kIniMissing, file, kNameBuffer);
    // A section without a Name adds no row, so a row's place in the vector need not match its
    // section number.
    if (name == platform::kIniMissing) continue;
    if (name.size() > kMaxNameChars) continue;
    const Setting count = IniNumber(platform::ReadProfileString(section, u"StoreCount", platform::kIniMissing, file));
    StoreOwner row;
    row.appName = name;
    // A missing or negative StoreCount gives -1, which still enters the sum. Counts 2, unset and 3
    // give first stores 0, 2 and 1.
    row.count = count ? static_cast<int>(*count) : -1;
    row.first = row.count == 0 ? 0 : sum;
    sum += row.count;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<StoreOwner> ReadStoreTable() {
  const auto file = FindConfigFile("VXPadStores.ini");
  if (!file) return {};
  return ReadStoreTable(*file);
}

}  // namespace vx::controller
