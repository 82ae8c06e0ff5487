/*
 * Splits a command's arguments into option values, flags and positional arguments against the
 * command's option table, then converts values on request with range checks. Values of repeated
 * options are kept in order: Text returns the last one and All returns each. Any malformed or
 * out-of-range value becomes a UsageError naming the option.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vxtool {

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionDef>& defs) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything shorter than three characters or without a leading "--" is positional, so "-", "-h"
    // and "-5" pass through; after "--" every argument is positional.
    if (optionsEnded || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      // "-" alone and negative numbers are ordinary arguments.
      if (!optionsEnded && a == "--") {
        optionsEnded = true;
        continue;
      }
      positional_.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::string value;
    bool inlineValue = false;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const OptionDef* def = nullptr;
    for (const auto& s : defs)
      if (s.name == name) def = &s;
    if (!def) throw UsageError("unknown option --" + name);
    if (!def->takesValue) {
      if (inlineValue) throw UsageError("--" + name + " takes no value");
      flags_.insert(name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
      // The next argument is taken as the value whatever it looks like: "--text --size" gives text
      // the value "--size".
      value = args[++i];
    }
    // "--out a.png --out=b.tif" stores ["a.png", "b.tif"] under out.
    values_[name].push_back(value);
  }
}

std::string Arguments::Text(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> Arguments::All(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

int Arguments::Int(const std::string& name, int fallback, int min, int max) const {
  if (!values_.count(name)) return fallback;
  const std::string text = Text(name);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Rejects an empty value, a strtol overflow (errno), trailing characters and values outside
  // [min, max], so "12x" fails on the "x". The range check also keeps the cast to int exact.
  if (text.empty() || errno || *end || v < min || v > max)
    throw UsageError("--" + name + " must be a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + text + "\"");
  return static_cast<int>(v);
}

double Arguments::Seconds(const std::string& name, double fallback, double min, double max) const {
  return Decimal(name, fallback, min, max, "a number of seconds");
}

double Arguments::Number(const std::string& name, double fallback, double min, double max) const {
  return Decimal(name, fallback, min, max, "a number");
}

double Arguments::Decimal(const std::string& name, double fallback, double min, double max,
                          const char* what) const {
  if (!values_.count(name)) return fallback;
  const std::string text = Text(name);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // isfinite rejects "inf" and "nan", which strtod accepts. The bounds in the message are printed
  // as whole numbers.
  if (text.empty() || errno || *end || !std::isfinite(v) || v < min || v > max)
    throw UsageError("--" + name + " must be " + what + " from " + std::to_string(static_cast<int>(min)) + " to " +
                     std::to_string(static_cast<int>(max)) + ", not \"" + text + "\"");
  return v;
}

}  // namespace vxtool
