#!/usr/bin/env bash
# What the tab bar costs while it only polls: three bars open over twenty windows of a
# registered program, then over a quiet period the CPU time of the whole program (lumbrex and
# every process it started, the web processes included) and the memory of all of them together.
#
#   bench/bar_idle.sh [SECONDS]        (default 60; needs build/lumbrex and build/testwin)
#   BAR_IDLE_LIST_MB=10 bench/bar_idle.sh 60     the same with a 10 MB registered list
#   BAR_IDLE_SETTLE=30 bench/bar_idle.sh 60      measured from 30 s after the bars are up (5 by default)
#
# Runs on its own virtual display (scripts/with-display) with a temporary HOME.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${BAR_IDLE_ON_DISPLAY:-}" ]; then
  BAR_IDLE_ON_DISPLAY=1 exec "$root/scripts/with-display" -- "$0" "$@"
fi

seconds=${1:-60}
bars=3
foreign=20
bin=${LUMBREX_BIN:-$root/build/lumbrex}
testwin=${TESTWIN_BIN:-$root/build/testwin}
for f in "$bin" "$testwin"; do
  [ -x "$f" ] || { echo "bar_idle: $f is missing; build the lumbrex and testwin targets" >&2; exit 1; }
done

home=$(mktemp -d)
app=""
win=""
cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
  [ -n "$win" ] && kill "$win" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache
data=$XDG_DATA_HOME/com.quendorlabs.lumbrex
mkdir -p "$data"
# BAR_IDLE_LIST_MB=N pads the list with records of programs that never run, to about N MB: what
# a huge list costs each poll.
awk -v mb="${BAR_IDLE_LIST_MB:-0}" 'BEGIN {
  printf "[{\"id\":\"u1\",\"name\":\"Bench\",\"match\":\"testwin\",\"enabled\":true}"
  for (i = 0; i < int(mb * 1048576 / 72); i++)
    printf ",{\"id\":\"p%d\",\"name\":\"Padding %d\",\"match\":\"absent-%d\",\"enabled\":true}", i, i, i
  print "]"
}' >"$data/registered.json"

# Waits until a command succeeds, for at most $1 seconds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

"$testwin" --count "$foreign" --title "notes.txt - bench - Editor" >"$home/testwin.out" &
win=$!
shown() { [ "$(wc -l <"$home/testwin.out")" -ge "$foreign" ]; }
wait_for 20 shown || { echo "bar_idle: testwin did not open its windows" >&2; exit 1; }

# The main page opens the other bars with its own "＋", one after the other, once its controls
# are wired (the mode button leaves its markup tooltip at that point).
cat >"$home/eval.js" <<'JS'
(async () => {
  const until = async (cond) => { while (!cond()) await new Promise((r) => setTimeout(r, 50)); };
  const opened = () => JSON.parse(localStorage.getItem('tc.bars') || '[]').length;
  await until(() => document.getElementById('mode').title !== '감지 모드 전환 (등록만 / 전체)');
  localStorage.setItem('tc.bars', '[]');
  for (let n = 1; n < BARS; n++) {
    document.getElementById('plus').click();
    await until(() => opened() >= n);
  }
})();
JS
sed -i "s/BARS/$bars/" "$home/eval.js"

# A private copy, so that a rebuild of the tree during the run cannot change the program under it.
cp "$bin" "$home/lumbrex"
LUMBREX_TEST_EVAL=$home/eval.js "$home/lumbrex" >"$home/out.txt" 2>&1 &
app=$!
logs() { cat "$data"/logs/*.log 2>/dev/null || true; }
ready() { [ "$(logs | grep -c '\] bar ready$')" -ge "$bars" ]; }
wait_for 60 ready || { echo "bar_idle: only $(logs | grep -c '\] bar ready$') of $bars bars came up" >&2; logs >&2; exit 1; }
# Every bar must be showing the windows as tabs before the quiet period starts.
sleep ${BAR_IDLE_SETTLE:-5}

family() {
  local all=" $app " grew=1 pid ppid
  while [ $grew = 1 ]; do
    grew=0
    for stat in /proc/[0-9]*/stat; do
      pid=${stat#/proc/}
      pid=${pid%/stat}
      ppid=$(awk '{print $4}' "$stat" 2>/dev/null) || continue
      if [[ "$all" == *" $ppid "* && "$all" != *" $pid "* ]]; then all="$all$pid "; grew=1; fi
    done
  done
  echo $all
}
# utime + stime (and that of reaped children) in clock ticks, for each pid, with its name.
ticks() {
  local pid name
  for pid in "$@"; do
    name=$(awk '/^Name:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || continue
    awk -v p="$pid:$name" '{ sub(/^.*\) /, ""); print p, $12 + $13 + $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || true
  done
}

pids=$(family)
# A picture of the scene, for a person to check that every bar shows the windows as tabs.
command -v import >/dev/null && import -window root "$root/build/bar_idle.png" 2>/dev/null || true
before=$(ticks $pids)
sleep "$seconds"
after=$(ticks $pids)
hz=$(getconf CLK_TCK)
kill -0 "$app" 2>/dev/null || { echo "bar_idle: lumbrex ended during the measurement" >&2; logs | tail -20 >&2; exit 1; }

echo "bar_idle: $bars bars, $foreign windows of a registered program, ${seconds} s of idle polling"
join <(echo "$before" | sort) <(echo "$after" | sort) | awk -v hz="$hz" -v s="$seconds" '
  { split($1, id, ":"); d = ($3 - $2) / hz; total += d; printf "  cpu  %-8s %-22s %7.2f s\n", id[1], id[2], d }
  END { printf "  cpu  total    %-22s %7.2f s  (%.2f %% of one core)\n", "", total, 100 * total / s }'
for pid in $pids; do
  [ -r "/proc/$pid/status" ] || continue
  name=$(awk '/^Name:/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  echo "$pid $name ${rss:-0} ${pss:-0}"
done | awk '
  { printf "  mem  %-8s %-22s rss %7.1f MiB  pss %7.1f MiB\n", $1, $2, $3 / 1024, $4 / 1024; rss += $3; pss += $4 }
  END { printf "  mem  total    %-22s rss %7.1f MiB  pss %7.1f MiB\n", "", rss / 1024, pss / 1024 }'
