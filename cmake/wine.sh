#!/usr/bin/env bash
# Runs Windows programs of the cross build under 64-bit Wine: quietly
# (WINEDEBUG=-all), with no window and no offer to install Mono or Gecko.
# Usage: cmake/wine.sh prefix DIR              create the prefix DIR afresh
#        cmake/wine.sh start DIR               start the prefix's server and
#                                              system programs, creating the
#                                              prefix first if needed
#        cmake/wine.sh run DIR PROGRAM ARGS... run PROGRAM in the prefix DIR,
#                                              whose server must run
#        cmake/wine.sh stop DIR                end the prefix's server
#
# The first program of a server session starts Wine's system programs
# (services.exe, winedevice.exe, ...), which inherit its output and live as
# long as the server: started by a test, they hold ctest's pipe open and
# ctest waits for them forever. So only `start` (ctest's fixture) starts a
# server, in a session of its own whose output goes to DIR.log, and `run`
# refuses to run without one. The server is persistent until `stop`: one
# that ends on a timeout can end just as a program connects to it.
set -euo pipefail

wine=${KX_WINE:-}
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  [[ -z $wine && -n $candidate && -x $candidate ]] && wine=$candidate
done
if [[ -z $wine ]]; then
  echo "wine.sh: no 64-bit Wine found (Debian package wine64); the Windows tests cannot run" >&2
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# At a process's exit Wine ends its other threads with pthread_exit, whose
# first call makes glibc dlopen libgcc_s (the unwinder) while the main
# thread's exit() walks the list of loaded objects: ld.so then may abort
# the process after its program succeeded ("Inconsistency detected by
# ld.so: dl-fini.c: 87"). Loaded from the start, libgcc_s is never loaded
# during exit.
export LD_PRELOAD=${LD_PRELOAD:+$LD_PRELOAD:}libgcc_s.so.1

# Runs "$@" in place of this shell (call it in a subshell or in the
# background): in a session of its own, with no terminal, its output appended
# to the log and none of the shell's other file descriptors.
detach() {
  for fd in $(ls "/proc/$BASHPID/fd"); do
    ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
  done
  exec setsid "$@" </dev/null >>"$log" 2>&1
}

# The server's pid, while it runs.
server_pid() {
  local pid
  pid=$(cat "$prefix/.kx-server" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == wineserver* ]] && echo "$pid"
}

stop() {
  local pid
  pid=$(server_pid) || pid=
  "$wineserver" -k >/dev/null 2>&1 || true
  if [[ -n $pid ]]; then
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "wine.sh: the Wine server of $prefix (pid $pid) does not end" >&2
      exit 1
    fi
  fi
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -f "$prefix/.kx-server"
}

# A persistent server, then a first program, whose wait for the system
# programs to start is the end of the prefix's boot. The server is ready
# once its socket is in its directory, where it works. Whoever calls this
# stops the server if what follows fails (trap).
start() {
  stop
  echo "--- $(date -u '+%F %T') wine.sh start" >>"$log"
  detach "$wineserver" -f -p &
  local pid=$!
  echo "$pid" >"$prefix/.kx-server"
  for _ in $(seq 300); do
    [[ -S /proc/$pid/cwd/socket && ! /proc/$pid/cwd -ef . ]] && break
    kill -0 "$pid" 2>/dev/null || { echo "wine.sh: the Wine server did not start; see $log" >&2; exit 1; }
    sleep 0.1
  done
  [[ -S /proc/$pid/cwd/socket ]] || { echo "wine.sh: the Wine server made no socket; see $log" >&2; exit 1; }
  if ! (detach "$wine" cmd /c exit); then
    echo "wine.sh: the Wine prefix $prefix does not boot; see $log" >&2
    exit 1
  fi
}

# wineboot returns once the prefix is usable; the marker says it finished.
# A server of the prefix it replaces ends first (it would outlive its
# prefix), and the server that made it ends last, so that the registry is
# on disk.
create() {
  stop
  rm -rf "$prefix" "$log"
  mkdir -p "$prefix"
  start
  if ! (detach "$wine" wineboot -i); then
    echo "wine.sh: cannot create the Wine prefix $prefix; see $log" >&2
    exit 1
  fi
  stop
  touch "$prefix/.kx-ready"
}

[[ $# -ge 2 ]] || { echo "usage: $0 prefix|start|stop DIR | run DIR PROGRAM [ARGS...]" >&2; exit 2; }
prefix=$(realpath -m "$2")  # Wine takes only an absolute prefix
log=$prefix.log
export WINEPREFIX=$prefix
case $1 in
  prefix)
    [[ $# -eq 2 ]] || { echo "usage: $0 prefix DIR" >&2; exit 2; }
    trap stop EXIT
    create
    trap - EXIT
    ;;
  start)
    [[ $# -eq 2 ]] || { echo "usage: $0 start DIR" >&2; exit 2; }
    trap stop EXIT
    [[ -e $prefix/.kx-ready ]] || create
    start
    trap - EXIT
    ;;
  run)
    [[ $# -ge 3 ]] || { echo "usage: $0 run DIR PROGRAM [ARGS...]" >&2; exit 2; }
    shift 2
    if ! server_pid >/dev/null; then
      echo "wine.sh: no Wine server runs for the prefix $prefix; start one with" \
        "'$0 start $prefix' (ctest's fixture wine_server_start does)" >&2
      exit 1
    fi
    exec "$wine" "$@" </dev/null
    ;;
  stop)
    [[ $# -eq 2 ]] || { echo "usage: $0 stop DIR" >&2; exit 2; }
    stop
    ;;
  *)
    echo "usage: $0 prefix|start|stop DIR | run DIR PROGRAM [ARGS...]" >&2
    exit 2
    ;;
esac
