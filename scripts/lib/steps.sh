# Build steps that keep the console readable: one line per step, the build's progress, the whole
# output in a log file, and on a failure the compiler's own messages. Sourced by the scripts.

# run_step TITLE LOG COMMAND...: runs COMMAND with its output in LOG; progress lines of a build
# ("[12/55] Building CXX object ...") are shown on standard error as they come.
run_step() {
  local title=$1 log=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  echo "== $title" >&2
  # The command's own status, apart from the filters'.
  local status_file status
  status_file=$(mktemp)
  {
    if "$@" 2>&1; then status=0; else status=$?; fi
    echo "$status" >"$status_file"
  } | tee "$log" | { grep --line-buffered -E '^\[[0-9]+/[0-9]+\] ' || true; } | sed -u 's/^\(.\{120\}\).*/\1/' >&2
  status=$(<"$status_file")
  rm -f "$status_file"
  if ((status != 0)); then
    show_failure "$title" "$log"
    return 1
  fi
}

# The messages of a failed step: what ninja printed after each failed command (the command and
# the compiler's errors), else the end of the log.
show_failure() {
  local title=$1 log=$2
  echo "!! $title failed (the whole output is in $log):" >&2
  if grep -q '^FAILED: ' "$log"; then
    sed -n '/^FAILED: /,/^\[[0-9]*\/[0-9]*\] \|^ninja: build stopped/p' "$log" |
      grep -Ev '^\[[0-9]+/[0-9]+\] |^ninja: build stopped' >&2
  else
    tail -n 40 "$log" >&2
  fi
}
