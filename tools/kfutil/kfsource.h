// The files of a keyed file on disk, read through the DOS file services.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/kfutil/kfcheck.h"

namespace kfcheck {

// The file names of a keyed file: blanks are dropped; "DATA;INDEX" names
// the data and index files apart, and a third part the rebuild's save copy;
// each base name gets its extension (a last "." that no "\" or "/" follows
// starts the part it replaces).
struct KeyedFileNames {
  std::string data;     // .DAT
  std::string index;    // .IX
  std::string journal;  // .DIA, beside the data file
  std::string save;     // .SAV, the rebuild's save copy: the third part or the data base name
  std::string log;      // .MSG, the rebuild's log of refused duplicates, beside the data file
};
KeyedFileNames NamesOf(std::string_view name);

// A file read through the DOS file services; the whole file stays open while
// the object lives. Opening takes no lock, so a file the engine holds open
// can be read beside it.
class DosSource : public ByteSource {
 public:
  // Null when the file cannot be opened; `error` then holds the DOS error.
  static std::unique_ptr<DosSource> Open(std::string_view name, uint16_t& error);
  ~DosSource() override;
  int64_t Size() const override { return size_; }
  bool ReadAt(int64_t offset, std::span<uint8_t> out) const override;

 private:
  DosSource(int handle, int64_t size) : handle_(handle), size_(size) {}
  int handle_;
  int64_t size_;
};

// Why `name` could not be opened with DOS error `error`: "NAME is a
// directory ..." or "NAME: cannot open: DOS error N (meaning)".
std::string DescribeOpenFailure(const std::string& name, uint16_t error);

// The open files of one keyed file; absent files are null.
struct OpenKeyedFiles {
  std::unique_ptr<DosSource> data, index, journal;
  KeyedFiles files() const { return {data.get(), index.get(), journal.get()}; }
};
// False when the data file cannot be opened (its DOS error in `error`).
bool OpenFiles(std::string_view name, OpenKeyedFiles& open, uint16_t& error);

}  // namespace kfcheck
