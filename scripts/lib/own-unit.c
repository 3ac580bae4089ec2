/* Loaded into the headless GNOME Shell with LD_PRELOAD, for the one question the shell asks with
 * its own pid: whether it runs in a systemd user unit, which it does in a real session. Only
 * then does it ask systemd whether IBus has a unit (lib/session-systemd.js answers that it has).
 * Otherwise it starts ibus-daemon itself, running JavaScript in the forked child before exec;
 * a child forked while another thread of the shell held GLib's type lock waits on that lock for
 * ever, and the shell with it.
 * Mutter asks the same of pid 0 to decide whether XWayland starts at once or on demand: that
 * answer stays the real one, so XWayland starts with the shell as before. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

int sd_pid_get_user_unit(pid_t pid, char **unit) {
  if (pid != 0 && pid == getpid()) {
    *unit = strdup("org.gnome.Shell@wayland.service");
    return *unit ? 0 : -12; /* -ENOMEM, as libsystemd answers */
  }
  int (*real)(pid_t, char **) = (int (*)(pid_t, char **))dlsym(RTLD_NEXT, "sd_pid_get_user_unit");
  return real ? real(pid, unit) : -61; /* -ENODATA: in no unit */
}
