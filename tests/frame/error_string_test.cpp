/*
 * Checks VXControlGetErrorString. A call with a null buffer reports the needed size in bytes,
 * counting the terminating zero, and a second call copies the UTF-16 text. The text fetched by the
 * first call is kept for the second, even when the code changes. Code 0 describes the result of
 * the last exported call. Argument errors return -1 or -3, and the language follows LANGUAGE,
 * LC_ALL and LANG.
 */
#include <vector>

#include "frame_fixture.h"

namespace {

const std::u16string kNotOpen = u"No connection has been opened to this signature pad.";

TEST_F(FrameTest, FirstCallReportsTheSizeSecondDeliversTheText) {
  int size = 0;
  ASSERT_EQ(VXControlGetErrorString(nullptr, &size, -5), 0);
  // The 52 characters plus the zero, at two bytes each, make 106.
  EXPECT_EQ(size, static_cast<int>((kNotOpen.size() + 1) * 2));

  std::vector<VXWCHAR> buf(static_cast<size_t>(size) / 2, u'#');
  ASSERT_EQ(VXControlGetErrorString(buf.data(), &size, -5), 0);
  EXPECT_EQ(std::u16string(buf.data()), kNotOpen);
}

TEST_F(FrameTest, TextsOfCodes) {
  struct Case {
    int code;
    std::u16string text;
  };
  const Case cases[] = {
      {-5, kNotOpen},
      {-105, kNotOpen},  // a controller code reads as its public code
      {-1, u"A NULL pointer was passed."},
      {-200, u"Error -100 occured."},
      {-2, u"Error -2 occured."},  // a code without message
      {-201, u"Error -201 occured."},
      {-99, u"The function could not be executed because keypad hotspots can only be inverted if the "
             u"foreground memory is set as active device memory."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorString(c.code), c.text) << c.code;
}

TEST_F(FrameTest, IdZeroDescribesTheLastResult) {
  VXWCHAR version[16];
  ASSERT_EQ(VXControlGetVersion(version), 0);
  EXPECT_EQ(ErrorString(0), u"Error 0 occured.");

  int size = 0;
  // A positive code is invalid (-3), and that result becomes what code 0 describes next.
  EXPECT_EQ(VXControlGetErrorString(nullptr, &size, 3), -3);
  EXPECT_EQ(ErrorString(0), u"One of the parameters that were passed contains an invalid value.");

  EXPECT_EQ(VXControlGetVersion(nullptr), -1);
  EXPECT_EQ(ErrorString(0), u"A NULL pointer was passed.");
}

TEST_F(FrameTest, RetainedTextIsHandedOutEvenWhenTheCodeChanges) {
  int first = 0, second = 0;
  // The second size call, for -20, returns the size of the text already kept for -5, and the copy
  // that follows delivers that -5 text.
  ASSERT_EQ(VXControlGetErrorString(nullptr, &first, -5), 0);
  ASSERT_EQ(VXControlGetErrorString(nullptr, &second, -20), 0);
  EXPECT_EQ(second, first);
  std::vector<VXWCHAR> buf(static_cast<size_t>(first) / 2);
  ASSERT_EQ(VXControlGetErrorString(buf.data(), &first, -20), 0);
  EXPECT_EQ(std::u16string(buf.data()), kNotOpen);
  // The slot is empty again: the next call computes afresh.
  EXPECT_EQ(ErrorString(-20), u"An error occurred while communicating with the signature pad.");
}

TEST_F(FrameTest, ErrorStringArgumentErrors) {
  VXWCHAR buf[64];
  EXPECT_EQ(VXControlGetErrorString(buf, nullptr, -5), -1);
  int size = sizeof buf;
  EXPECT_EQ(VXControlGetErrorString(buf, &size, 1), -3);
  EXPECT_EQ(VXControlGetErrorString(nullptr, &size, 3), -3);
}

TEST_F(FrameTest, ShortBufferGetsTheFirstBytesOnly) {
  int size = 0;
  ASSERT_EQ(VXControlGetErrorString(nullptr, &size, -5), 0);
  std::vector<VXWCHAR> buf(64, u'#');
  // A stated size of 10 bytes yields "No co" with no terminator, so index 5 keeps its '#' and the
  // size stays at 10.
  int stated = 10;  // five characters, no room for the zero
  ASSERT_EQ(VXControlGetErrorString(buf.data(), &stated, -5), 0);
  EXPECT_EQ(stated, 10);
  EXPECT_EQ(std::u16string(buf.data(), 6), u"No co#");
}

TEST_F(FrameTest, ZeroStatedSizeWritesNothingAndKeepsTheText) {
  int size = 0;
  ASSERT_EQ(VXControlGetErrorString(nullptr, &size, -5), 0);
  std::vector<VXWCHAR> buf(64, u'#');
  int stated = 0;
  // With a stated size of 0 the call fails, writes the needed size back and leaves the buffer
  // alone; the kept text is still delivered by the next call.
  EXPECT_EQ(VXControlGetErrorString(buf.data(), &stated, -5), -3);
  EXPECT_EQ(stated, size);
  EXPECT_EQ(buf[0], u'#');
  ASSERT_EQ(VXControlGetErrorString(buf.data(), &stated, -5), 0);
  EXPECT_EQ(std::u16string(buf.data()), kNotOpen);
}

TEST_F(FrameTest, LanguageFollowsTheLocaleEnvironment) {
  struct Case {
    const char* language;  // LANGUAGE, or null
    const char* lcAll;
    const char* lang;
    std::u16string text;
  };
  const std::u16string en = u"A NULL pointer was passed.";
  const std::u16string fr = u"Un pointeur NULL a été transmis.";
  const std::u16string it = u"Passato un puntatore NULL.";
  const std::u16string de = u"Ein NULL-Zeiger wurde übergeben.";
  const Case cases[] = {
      {nullptr, nullptr, "fr_FR.UTF-8", fr},
      {nullptr, nullptr, "it_IT", it},
      {nullptr, nullptr, "de_AT.UTF-8@euro", de},
      {nullptr, nullptr, "C", en},
      {nullptr, nullptr, "pt_BR.UTF-8", en},
      {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", de},  // LC_ALL before LANG
      {"it", "de_DE.UTF-8", "fr_FR.UTF-8", it},      // LANGUAGE before both
      {"pt:fr", nullptr, "de_DE.UTF-8", fr},         // first supported of the list
      {"", nullptr, "de_DE.UTF-8", de},              // an empty variable does not count
  };
  for (const Case& c : cases) {
    // SetLanguage clears LANGUAGE, LC_ALL and LC_MESSAGES, so each case sets only the variables it
    // names. An unsupported language such as pt falls back to English.
    SetLanguage(c.lang);
    if (c.language) setenv("LANGUAGE", c.language, 1);
    if (c.lcAll) setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(ErrorString(-1), c.text) << (c.language ? c.language : "-") << " " << c.lang;
  }
}

}  // namespace
