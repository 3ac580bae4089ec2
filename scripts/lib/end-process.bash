# Sourced by the with-* scripts: ends a desktop they started, whatever state it is in.
#   end_process PID [SECONDS]
# Asks PID (a child of the caller) to end with SIGTERM; one whose main loop hangs never acts on
# it, so after SECONDS (5) it is killed. When PID leads a process group (started with setsid),
# what is left of the group goes too: helpers it started, a child stuck between fork and exec.

# The process has ended (gone, or a zombie its parent has not reaped yet).
process_ended() {
  local state
  state=$(sed 's/^.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
  [ "$state" = Z ] || [ "$state" = X ]
}

end_process() {
  local pid=$1 seconds=${2:-5} i
  kill "$pid" 2>/dev/null || true
  for ((i = 0; i < seconds * 20; i++)); do
    process_ended "$pid" && break
    sleep 0.05
  done
  if ! process_ended "$pid"; then
    echo "end_process: $pid did not end on SIGTERM within ${seconds}s; killed" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
