// The office's form templates (release.frm, PTINTAKE.FRM): text files in the
// current directory, read line by line the way a DOS program reads a text
// file. A line ends at CR LF, a lone LF or a lone CR; a Ctrl-Z (1Ah) or the
// physical end ends the file, and a last line without a line end still
// counts. A line is kept up to 255 characters, the rest of it skipped. Every
// other byte is part of the line as it stands. The file is only read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace patients {

class FormTemplate {
 public:
  static constexpr size_t kMaxLine = 255;

  FormTemplate() = default;
  ~FormTemplate();
  FormTemplate(const FormTemplate&) = delete;
  FormTemplate& operator=(const FormTemplate&) = delete;

  // The DOS error of opening `name` (2 when it does not exist); 0 on success.
  uint16_t Open(std::string_view name);
  // The next line into `line`; false at the end of the file, or when a read
  // fails (Error() then tells).
  bool ReadLine(std::string& line);
  uint16_t Error() const { return error_; }
  void Close();

 private:
  // The next byte, or -1 at the end of the file.
  int NextByte();

  int handle_ = -1;
  uint16_t error_ = 0;
  bool ended_ = false;
  int pending_ = -1;  // a byte read ahead after a CR
  std::string buffer_;
  size_t at_ = 0;
};

}  // namespace patients
