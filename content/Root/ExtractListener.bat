#!/bin/bash
# Applies a downloaded self-updater package once the self-updater has exited. The self-updater
# starts this file (staged at the launcher root) as `/bin/sh <root>/ExtractListener.bat` when it
# quits after an update. It waits until no process runs the self-updater's executable, unpacks
# "TempPatch/ZelanLauncherListener.7z" of the self-updater's download folder into the
# self-updater's folder with the root's 7-Zip, and deletes the archive. Exit codes: 0 done or
# nothing to do, 1 unpacking failed (the archive is kept), 2 the self-updater did not exit.
# Lines go to the self-updater's log folder ("ExtractListener.log").
# Started by /bin/sh; the rest runs under bash (an essential package on Debian).
if [ -z "${BASH_VERSION:-}" ]; then exec /bin/bash "$0" "$@"; fi
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd -P)
folder="$root/ZelanLauncherListener"
exe="$folder/ZelanLauncherListener.exe"
project="$folder/ZelanLauncherListener"
archive="$project/Saved/PersistentDownloadDir/TempPatch/ZelanLauncherListener.7z"
sevenzip="$root/7-Zip/7z.exe"
logdir="$project/Saved/Logs"
mkdir -p "$logdir"
log="$logdir/ExtractListener.log"

say() {
  printf '%s %s\n' "$(date -u +%Y.%m.%d-%H.%M.%S)" "$*" >>"$log"
}

# True while some process runs the self-updater's executable.
listener_running() {
  for link in /proc/[0-9]*/exe; do
    target=$(readlink "$link" 2>/dev/null) || continue
    if [ "$target" = "$exe" ]; then
      return 0
    fi
  done
  return 1
}

if [ ! -f "$archive" ]; then
  say "No self-updater package: $archive"
  exit 0
fi

waited=0
if listener_running; then
  say "Waiting for the self-updater to exit: $exe"
fi
while listener_running; do
  if [ "$waited" -ge 1200 ]; then
    say "The self-updater is still running; its package stays for a later run: $archive"
    exit 2
  fi
  sleep 0.1
  waited=$((waited + 1))
done

say "Unpacking $archive into $folder"
status=0
"$sevenzip" x "$archive" -o"$folder" -y >>"$log" 2>&1 || status=$?
# 7-Zip's exit code 1 is a warning: the files were written.
if [ "$status" -gt 1 ]; then
  say "Unpacking failed with code $status; the package stays: $archive"
  exit 1
fi
if [ "$status" -eq 1 ]; then
  say "Unpacked with warnings (code 1)"
fi
rm -f "$archive"
say "Self-updater package applied"
