#pragma once
// Command-line parsing for vxpad: "--name value", "--name=value", flags,
// positional arguments, "--" to end the options.
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxtool {

// A mistake in the command line; main prints it with a pointer to --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionDef {
  std::string name;  // without the leading "--"
  bool takesValue = true;
};

class Arguments {
 public:
  // Throws UsageError for options not in `defs` and for a missing value.
  Arguments(const std::vector<std::string>& args, const std::vector<OptionDef>& defs);

  bool Has(const std::string& name) const { return values_.count(name) || flags_.count(name); }
  std::string Text(const std::string& name, const std::string& fallback = {}) const;
  // The value as an integer in [min, max]; `fallback` when the option is absent.
  int Int(const std::string& name, int fallback, int min, int max) const;
  // The value as seconds (a decimal fraction is allowed) in [min, max].
  double Seconds(const std::string& name, double fallback, double min, double max) const;
  // The value as a decimal number in [min, max].
  double Number(const std::string& name, double fallback, double min, double max) const;
  // Every value of an option that may be given more than once, in order.
  std::vector<std::string> All(const std::string& name) const;

  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  double Decimal(const std::string& name, double fallback, double min, double max, const char* what) const;
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

}  // namespace vxtool
