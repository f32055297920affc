#!/bin/sh
# Makes the README's pictures of the desktop application. Starts
# dbupdate-gui on the shop example under a virtual X server, drives one
# update from the keyboard as a person would (policy "Ask": Yes for the new
# primary key, Cancel for the new relation, then Keep) and saves what the
# screen shows at each window as PNG files in docs/screenshots/. Then opens
# the control's property page and About box from its menu, starts the
# application once more as for a newly placed control, for its introduction,
# and opens the example's form in Qt Designer with the control's plugin.
#   tools/screenshots.sh [OUTPUT-FOLDER]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
gui="$root/build/qt/dbupdate-gui"
"$root/setup.sh" >/dev/null
mkdir -p "$out"

work="$(mktemp -d /tmp/shop.XXXX)"
xvfb_pid=""
wm_pid=""
gui_pid=""
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

sqlite3 "$work/shop.db" <"$root/example/shop-v1.sql"
sqlite3 "$work/shop-v2-reference.db" <"$root/example/shop-v2.sql"

# A display number that no X server holds.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 1100x720x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager gives the windows their title bars, as on a desktop.
openbox >"$work/wm.log" 2>&1 &
wm_pid=$!
sleep 1

# The application keeps its settings in a config folder of this run only.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb "$gui" -geometry 600x330+20+20 --policy prompt --summary --language en \
  "$work/shop-v2-reference.db" "$work/shop.db" >"$work/gui.log" 2>&1 &
gui_pid=$!

# Waits for a visible window whose title matches the pattern and that was not
# seen before; prints its id.
seen=""
wait_window() {
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      case " $seen " in *" $id "*) continue ;; esac
      # Only a window that is still there once it settled counts.
      sleep 0.3
      if xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qx "$id"; then
        seen="$seen $id"
        echo "$id"
        return 0
      fi
    done
    sleep 0.05
  done
  echo "no window named '$1' came up; showing:" >&2
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    echo "  $id '$(xdotool getwindowname "$id")'" >&2
  done
  cat "$work/gui.log" >&2
  exit 1
}

# Saves one window with its window manager's frame, or the whole screen.
shoot() {
  sleep 0.4
  if [ "$#" -eq 2 ]; then
    xdotool windowactivate --sync "$2" 2>/dev/null || true
    sleep 0.3
    scrot --overwrite --focused --border "$out/$1.png"
  else
    scrot --overwrite "$out/$1.png"
  fi
  echo "saved $out/$1.png"
}

# Saves the area of a window that has no frame (the progress window).
shoot_area() {
  eval "$(xdotool getwindowgeometry --shell "$2")"
  scrot --overwrite --autoselect "$X,$Y,$WIDTH,$HEIGHT" "$out/$1.png"
  echo "saved $out/$1.png"
}

press() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}

main_window="$(wait_window '^Update a database')"
shoot main-window "$main_window"
press "$main_window" alt+d

question="$(wait_window '^dbupdate$')"
shoot progress-and-question
shoot_area progress-window "$(xdotool search --onlyvisible --name '^Updating database structure' | head -n 1)"
shoot message-box "$question"
press "$question" y

question="$(wait_window '^dbupdate$')"
press "$question" Escape
info="$(wait_window '^dbupdate$')"
press "$info" Return

keep="$(wait_window '^ ')"
shoot keep-or-discard "$keep"
press "$keep" alt+k

summary="$(wait_window '^dbupdate$')"
shoot summary "$summary"
press "$summary" Return
sleep 0.5
shoot main-window-after "$main_window"

# The control's own menu, from a right click on its picture.
control_menu() {
  xdotool windowactivate --sync "$main_window" 2>/dev/null || true
  xdotool mousemove --window "$main_window" 26 26 click 3
  sleep 0.5
  xdotool key --clearmodifiers "$1"
}
control_menu p
page="$(wait_window '^DBUpdate properties')"
shoot property-page "$page"
press "$page" Escape
control_menu a
about="$(wait_window '^About Quorvel')"
shoot about-box "$about"
press "$about" Return
kill "$gui_pid" 2>/dev/null || true
wait "$gui_pid" 2>/dev/null || true

QT_QPA_PLATFORM=xcb "$gui" -geometry 600x330+20+20 --introduction --language en \
  "$work/shop-v2-reference.db" "$work/shop.db" >"$work/gui.log" 2>&1 &
gui_pid=$!
introduction="$(wait_window '^ $')"
shoot introduction "$introduction"
press "$introduction" alt+i
shoot introduction-text "$introduction"
press "$introduction" Return
sleep 0.5
kill "$gui_pid" 2>/dev/null || true
wait "$gui_pid" 2>/dev/null || true

# Designer from the build tree, on a copy of the example form.
cp "$root/example/shop-update.ui" "$work/"
QT_PLUGIN_PATH="$root/build/plugins" QT_QPA_PLATFORM=xcb /usr/lib/qt6/bin/designer \
  "$work/shop-update.ui" >"$work/gui.log" 2>&1 &
gui_pid=$!
designer="$(wait_window 'Qt Designer$')"
xdotool windowsize "$designer" 1100 720 windowmove "$designer" 0 0
sleep 2
# The control's group in the widget box, its own properties in the editor
# and its context menu, at the places Designer's docks take at this size.
click_at() { xdotool mousemove "$1" "$2" click "$3"; sleep 0.5; }
click_at 128 110 1
xdotool type --delay 50 DBUpdate
click_at 293 188 1
click_at 795 311 1
xdotool type --delay 50 DB
click_at 293 188 3
shoot designer
xdotool key Escape
