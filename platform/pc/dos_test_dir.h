// Test fixture: each test runs in a fresh empty folder as its working
// directory, with the default drive map (C: = "/"), umask 022 and no fault armed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/drive_map.h"

namespace pc {

class DosTestDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebdos.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = std::filesystem::canonical(tmpl).string();
    std::filesystem::current_path(dir_);
    for (char l = 'A'; l <= 'Z'; ++l) unsetenv((std::string("ZEB_DRIVE_") + l).c_str());
    ReloadDriveMap();
    umask(022);
    ResetDosCallCount();
    TakeDriveNotReady();
  }
  void TearDown() override {
    ResetDosCallCount();
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
    for (char l = 'A'; l <= 'Z'; ++l) unsetenv((std::string("ZEB_DRIVE_") + l).c_str());
    ReloadDriveMap();
  }

  // Writes a host file (relative to the test folder) with `text`.
  void HostFile(const std::string& name, const std::string& text = "") {
    std::filesystem::create_directories(std::filesystem::path(Host(name)).parent_path());
    std::ofstream(Host(name), std::ios::binary) << text;
  }
  std::string Host(const std::string& name) const { return dir_ + "/" + name; }
  std::string HostText(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  mode_t HostMode(const std::string& name) const {
    struct stat st;
    return stat(Host(name).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string dir_;
  std::filesystem::path old_cwd_;
};

}  // namespace pc
