#include "platform/pc/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace pc {
namespace {

TEST(Cp437, PictureCharactersForControlBytes) {
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x01\x04\x10\x11\x1B\x7F", 7)), " ☺♦►◄←⌂");
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b << " is a control";
  }
}

TEST(Cp437, FrameAndShadeGlyphs) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB\xBA\xC8\xBC\xDA\xC4\xBF\xB3\xC0\xD9"), "╔═╗║╚╝┌─┐│└┘");
  EXPECT_EQ(Cp437ToUtf8("\xB0\xB1\xB2\xDB\xDC\xDF\xFE"), "░▒▓█▄▀■");
}

// The C library's converter knows code page 437 from 20h on; it is the
// oracle for the printable half of the table.
TEST(Cp437, AgreesWithIconvFrom20h) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter";
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;  // iconv keeps DEL as a control; we draw the house
    char in = static_cast<char>(b);
    char out[8] = {};
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
    EXPECT_EQ(std::string(out, op), Cp437ToUtf8(std::string(1, in))) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437, TypedTextBackToCp437) {
  EXPECT_EQ(Utf8ToCp437("Müller ½ é"), "M\x81ller \xAB \x82");
  EXPECT_EQ(Utf8ToCp437("a\u20ACb"), "ab");    // no CP437 form: dropped
  EXPECT_EQ(Utf8ToCp437("a\xC3"), "a");        // cut sequence
  EXPECT_EQ(Utf8ToCp437("a\x80z"), "az");      // stray continuation byte
  EXPECT_EQ(Utf8ToCp437("\r\x1b"), "\r\x1b");  // controls stand for keys
  EXPECT_EQ(Utf8ToCp437("a\xc0\x80\xc0\x9b\xe0\x80\x9c\xf0\x80\x81\x9b"
                        "z"),
            "az");  // overlong
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b);
}

}  // namespace
}  // namespace pc
