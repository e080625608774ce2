// kfutil rebuild NAME: rebuilds a keyed file of a known layout (key_layout.h)
// from its data file, each record's keys built by the layout, with a progress
// line on standard error.
//
// Before anything on disk moves, the file is judged: the rebuild reads the
// save copy NAME.SAV when there is one, else NAME.DAT, and takes the record
// length and the key count from its header and the key lengths from the
// index where it can be read. A file that is no known layout, a directory in
// the place of a file, and a NAME.DAT beside a save copy that is not the
// remains of an interrupted rebuild (which the rebuild would replace) are
// refused and left as they are.
#pragma once

namespace kfutil {

// Runs the rebuild of NAME; the exit code of kfutil: 0 when the file was
// rebuilt with every record its clean header counted, 1 when it was refused,
// failed, or found fewer records than that header counted (each said on
// standard output).
int RebuildCommand(const char* name);

}  // namespace kfutil
