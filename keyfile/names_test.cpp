#include "keyfile/names.h"

#include <gtest/gtest.h>

namespace keyfile {
namespace {

struct NameCase {
  const char* name;
  const char* data;   // NAME.DAT and NAME.DIA are made from this
  const char* index;  // NAME.IX from this
};

const NameCase kNames[] = {
    {"PATIENTS", "PATIENTS.DAT", "PATIENTS.IX"},
    {"C:\\DATA\\PAT.X", "C:\\DATA\\PAT.DAT", "C:\\DATA\\PAT.IX"},
    {"C:\\V1.0\\PAT", "C:\\V1.0\\PAT.DAT", "C:\\V1.0\\PAT.IX"},
    {"dir/v1.0/pat", "dir/v1.0/pat.DAT", "dir/v1.0/pat.IX"},
    {"PAT.", "PAT.DAT", "PAT.IX"},
    {"A;B", "A.DAT", "B.IX"},
    {"A;B;C", "A.DAT", "B.IX"},
    {" P A T ", "PAT.DAT", "PAT.IX"},
    {"A.B.C", "A.B.DAT", "A.B.IX"},
};

TEST(NamesTest, SplitAndExtensions) {
  for (const NameCase& c : kNames) {
    const SplitName split = SplitFileBlockName(c.name);
    EXPECT_EQ(ForceExtension(split.data, "DAT"), c.data) << c.name;
    EXPECT_EQ(ForceExtension(split.index, "IX"), c.index) << c.name;
  }
  EXPECT_EQ(ForceExtension(SplitFileBlockName("A;B").data, "DIA"), "A.DIA");
}

TEST(NamesTest, CutTo128) {
  const std::string long_name(200, 'X');
  EXPECT_EQ(SplitFileBlockName(long_name).data.size(), 128u);
  EXPECT_EQ(ForceExtension(std::string(127, 'X'), "DAT").size(), 128u);
}

}  // namespace
}  // namespace keyfile
