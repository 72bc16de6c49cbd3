# Shared by the end-to-end scripts that use the machine's own state (installed packages,
# /usr/libexec/xscreensaver, the daemons): one such script at a time on the machine, whichever
# build tree it comes from.
#   hold_machine_lock   waits (up to 15 minutes) for the lock and holds it until the script
#                       ends; a script it starts inherits it (KELVARA_MACHINE_LOCK_HELD)
# Scripts define fail() before sourcing this.
hold_machine_lock() {
  [ -n "${KELVARA_MACHINE_LOCK_HELD:-}" ] && return 0
  command -v flock >/dev/null || return 0
  exec 9>>/tmp/kelvara-e2e-machine.lock
  flock -w 900 9 || fail "another run held the machine's lock for 15 minutes"
  export KELVARA_MACHINE_LOCK_HELD=1
}
