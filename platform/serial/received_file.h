// A file being received: written to a temporary file in its target directory
// and renamed over the target only when the transfer completed.
//
// Invariants:
// - Until Commit succeeds the target is untouched; Discard (and the
//   destructor) removes the temporary file, so an aborted or failed transfer
//   leaves the old file as it was and nothing beside it.
// - A partial file cannot outlive its process: it is an unnamed file
//   (O_TMPFILE), linked in only once complete, where the file system has
//   them; elsewhere a hidden ".zebrecv-PID-N", and every Open removes those
//   of processes that no longer run.
// - The temporary file is created with O_EXCL | O_NOFOLLOW relative to the
//   opened directory, and the rename replaces a directory entry, so nothing
//   is ever written through a symbolic link.
// - A name the peer sent decides nothing but a base name in the receive
//   directory (SafeReceiveName); the practice's own files are refused.
// - A new file is owner-only (received files may hold patient data); a
//   replaced file keeps the permissions of the file it replaces, without
//   its set-user-ID and set-group-ID bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serial {

// The base name to store a peer-named file under, or "" when the name is
// refused: directories and a drive letter are dropped; an empty name, "." and
// "..", names with control characters, names longer than 255 bytes and the
// practice's own files (IsPracticeFile) are refused.
std::string SafeReceiveName(std::string_view peer_name);

// True for the files a batch receive must never replace: PATIENTS.*,
// PROVIDER.*, ARCHIVE.DAT, PTRECNO, COMMFIG.DAT, release.frm, PTINTAKE.FRM,
// JUNK.SWP (the practice program's memory while it is swapped out) and the
// program binaries under their Linux and DOS names; case does not matter.
bool IsPracticeFile(std::string_view base_name);

class ReceivedFile {
 public:
  ReceivedFile() = default;
  ~ReceivedFile() { Discard(); }
  ReceivedFile(const ReceivedFile&) = delete;
  ReceivedFile& operator=(const ReceivedFile&) = delete;

  // Starts a file the peer named, to land in `dir` under SafeReceiveName.
  // Returns a status code: kStatusNameRefused, kStatusFileCreateFailed or 0.
  int OpenPeerNamed(const std::string& dir, std::string_view peer_name);
  // Starts a file at a path the local user typed (any directory, any name).
  // Returns kStatusNoFilename, kStatusFileCreateFailed or 0.
  int OpenLocalPath(std::string_view path);

  // Appends received data; kStatusFileWriteFailed or 0.
  int Write(const uint8_t* data, size_t n);
  // Makes the data durable and renames the temporary file over the target,
  // setting its modification time when the sender gave one (seconds since
  // 1970). kStatusFileWriteFailed (and the temporary file removed) or 0.
  int Commit(std::optional<int64_t> mtime = std::nullopt);
  // Drops the temporary file; the target stays as it was. Safe to repeat.
  void Discard();

  bool is_open() const { return fd_ >= 0; }
  // The name the file gets in its directory.
  const std::string& name() const { return name_; }
  int64_t bytes_written() const { return written_; }

 private:
  int Open(const std::string& dir, const std::string& name);

  int dir_fd_ = -1;
  int fd_ = -1;
  bool unnamed_ = false;  // fd_ is an unnamed file until Commit links it in
  std::string temp_name_;
  std::string name_;
  int64_t written_ = 0;
};

}  // namespace serial
