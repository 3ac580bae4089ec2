// A repeating timer whose ticks fall on whole multiples of its period on the wall clock. Every
// bar polls with the same period, so all of them fire together: the web process and the program
// then wake once for all the bars instead of once for each.
export function alignedInterval(periodMs, fn, now = () => Date.now()) {
  let id = null;
  const arm = () => {
    let wait = periodMs - (now() % periodMs);
    // A tick that fired a little early must not come twice in a row.
    if (wait < periodMs / 4) wait += periodMs;
    id = setTimeout(() => {
      arm();
      fn();
    }, wait);
  };
  arm();
  return () => clearTimeout(id);
}
