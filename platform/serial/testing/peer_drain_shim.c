// Loaded into peer programs (LD_PRELOAD) by the interop harness.
//
// lrzsz flushes its tty's output right after its last ACK. On a serial line
// that byte has left by then; on a pty it is still waiting for socat to read
// it, and the flush destroys it, so our side never sees the ACK. This shim
// keeps the input half of such a flush and drops the output half, which is
// what the flush amounts to on a real line.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <termios.h>

int tcflush(int fd, int queue) {
  static int (*real)(int, int);
  if (!real) real = (int (*)(int, int))dlsym(RTLD_NEXT, "tcflush");
  if (queue == TCOFLUSH) return 0;
  if (queue == TCIOFLUSH) queue = TCIFLUSH;
  return real(fd, queue);
}
