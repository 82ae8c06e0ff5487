// vxpad's command-line parsing and image format choice.
#include <gtest/gtest.h>

#include "image_format.h"
#include "options.h"

namespace vxtool {
namespace {

// "pad", "out" and "timeout" take a value; "verbose" is defined with false, and the tests below
// show it takes none, since "--verbose=1" is rejected.
const std::vector<OptionDef> kDefs = {{"pad"}, {"out"}, {"timeout"}, {"verbose", false}};

TEST(Arguments, ValuesFlagsAndPositionals) {
  // Both "--name value" and "--name=value" are given here. A repeated option keeps every value in
  // order, and Text returns the last one. Everything after "--" is positional, even when it looks
  // like an option.
  const Arguments a({"--pad", "2", "--out=a.png", "--verbose", "hello", "--out", "b.tif", "--", "--pad"}, kDefs);
  EXPECT_EQ(a.Int("pad", 0, 0, 9), 2);
  EXPECT_EQ(a.All("out"), (std::vector<std::string>{"a.png", "b.tif"}));
  EXPECT_EQ(a.Text("out"), "b.tif");
  EXPECT_TRUE(a.Has("verbose"));
  EXPECT_EQ(a.Positional(), (std::vector<std::string>{"hello", "--pad"}));
  // An option that was not given yields the default passed to Int, here 60.
  EXPECT_EQ(a.Int("timeout", 60, 0, 100), 60);
}

TEST(Arguments, Mistakes) {
  const std::vector<std::vector<std::string>> bad = {
      {"--nope"}, {"--pad"}, {"--verbose=1"},
  };
  // An unknown name, a value option with nothing after it, and a value on a flag each throw while
  // the constructor parses.
  for (const auto& args : bad) EXPECT_THROW(Arguments(args, kDefs), UsageError) << args.front();
  const Arguments a({"--pad", "x", "--timeout", "-3"}, kDefs);
  EXPECT_THROW(a.Int("pad", 0, 0, 9), UsageError);
  // "-3" is taken as the value of --timeout, not as an option, so it fails only when Seconds
  // checks it against 0 to 100.
  EXPECT_THROW(a.Seconds("timeout", 1, 0, 100), UsageError);
  const Arguments b({"--timeout", "1.5"}, kDefs);
  EXPECT_DOUBLE_EQ(b.Seconds("timeout", 0, 0, 100), 1.5);
  // The text "1.5" is accepted by Seconds but rejected by Int.
  EXPECT_THROW(b.Int("timeout", 0, 0, 100), UsageError);
}

TEST(ImageFormat, ByExtensionOrName) {
  EXPECT_EQ(ImageFileType("out/sig.png", ""), 1);
  EXPECT_EQ(ImageFileType("sig.TIFF", ""), 0);
  EXPECT_EQ(ImageFileType("sig.jpeg", ""), 3);
  EXPECT_EQ(ImageFileType("sig.anything", "gif"), 4);
  EXPECT_THROW(ImageFileType("sig", ""), UsageError);
  EXPECT_THROW(ImageFileType("sig.png", "webp"), UsageError);
  EXPECT_EQ(PathStem("out/sig.png"), "out/sig");
  // A dot inside the directory part is not an extension, so nothing is cut.
  EXPECT_EQ(PathStem("out.d/sig"), "out.d/sig");
}

}  // namespace
}  // namespace vxtool
