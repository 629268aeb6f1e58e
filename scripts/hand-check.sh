#!/usr/bin/env bash
# hand-check.sh OUTDIR: the program against the bundled shop under a virtual
# X server with a small window manager (openbox), driven by xdotool the way a
# person drives it: log in, open a design, open the retouch tool and its help
# and close both, drag two photos from the photo browser into frames, type a
# text and add it, change its font and undo that, press undo right after a
# page change (the page stays as it is), drag an item from the frame palette,
# fill the album with 사진 자동 담기 and check every strip thumbnail, zoom in
# and scroll with the scroll bars, fit, upload the order, then open the
# design again and save it as page images; at last help is opened from the
# retouch tool once more and closed again.
# A screenshot is written after each step (OUTDIR/NN-step.png); the design
# the shop received is copied to OUTDIR/uploaded.qfd and checked with
# brevano-tool (the text in its own font, both photos and the frame from the
# palette are in it).
#
# The clicks aim at places in a 1600 x 1000 screen with the main window
# centred (1100 x 900); HAND_CHECK_DISPLAY picks the X display (default: a free one).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/hand-check.sh OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
mkdir -p "$1"
out=$(cd "$1" && pwd)
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
for bin in app/brevano server/brevano-shop-server tools/brevano-tool; do
  [ -x "$build/$bin" ] || cmake --build "$build" --target brevano brevano-shop-server brevano-tool
done

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A home of its own: the program's data, settings and photos stay in $work.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/photos" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$work/shop" "$work/saved"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu" QT_QPA_PLATFORM=xcb

# The X server, its window manager, the shop and the program.
if [ -n "${HAND_CHECK_DISPLAY:-}" ]; then
  export DISPLAY=$HAND_CHECK_DISPLAY
  Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
else
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 10 number <&3 || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

"$build/server/brevano-shop-server" --port 0 --root "$work/shop" >"$work/shop.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on ' "$work/shop.log" && break; sleep 0.1; done
base=$(sed -n 's/^listening on //p' "$work/shop.log")
[ -n "$base" ] || { echo "the shop did not start" >&2; cat "$work/shop.log" >&2; exit 1; }

# Two photos of our own: colour gradients written as PNG, encoded as JPEG.
python3 - "$work" <<'PY'
import struct, sys, zlib
def png(path, w, h, colour):
    rows = b"".join(b"\0" + bytes(v for x in range(w) for v in colour(x / w, y / h)) for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/beach.png", 640, 480, lambda x, y: (int(255 * x), int(120 + 100 * y), 230))
png(sys.argv[1] + "/forest.png", 480, 640, lambda x, y: (40, int(120 + 130 * x), int(200 * y)))
PY
for p in beach forest; do
  "$build/tools/brevano-tool" encode "$work/$p.png" "$HOME/photos/$p.jpg" --quality 90 >/dev/null
done

(cd "$work" && exec "$build/app/brevano" --server "$base") >"$work/brevano.log" 2>&1 &
pids+=($!)
app=$!

step=0
shot() {
  step=$((step + 1))
  sleep "${2:-1}"
  local name
  name=$(printf '%s/%02d-%s.png' "$out" "$step" "$1")
  import -window root "$name"
  echo "$name"
}
alive() { kill -0 "$app" 2>/dev/null || { echo "the program ended" >&2; cat "$work/brevano.log" >&2; exit 1; }; }
click() { alive; xdotool mousemove "$1" "$2" sleep 0.2 click 1; sleep "${3:-0.5}"; }
# A press, a first small move that starts the drag, a few larger moves and
# a release, as a hand drags.
drag() {
  alive
  xdotool mousemove "$1" "$2" sleep 0.4 mousedown 1 sleep 0.4 mousemove $(($1 + 8)) $(($2 + 8)) sleep 0.4
  local i
  for i in 1 2 3 4 5 6; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 6)) $(($2 + ($4 - $2) * i / 6)) sleep 0.2
  done
  xdotool sleep 0.5 mouseup 1
  sleep 1.5
}
type_text() { alive; xdotool type --delay 60 "$1"; sleep 0.3; }
# The pointer out of the way of hover looks before a screenshot is compared.
mouse_away() { xdotool mousemove 5 995; sleep 0.5; }
last_shot() { printf '%s/%02d-%s.png' "$out" "$step" "$1"; }
# Whether two screenshots are equal inside WxH+X+Y.
same_region() {
  local d
  d=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  [ "$d" = 0 ]
}
failed=()
fail() { echo "FAILED: $1" >&2; failed+=("$1"); }
# Waits for a window with exactly this name; its id, or nothing.
window_named() {
  local i id
  for i in $(seq "${2:-20}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
window_gone() {
  local i
  for i in $(seq "${2:-20}"); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}
key() { alive; xdotool key "$@"; sleep 0.5; }
wait_for_file() {
  local i
  for i in $(seq "${2:-120}"); do [ -e "$1" ] && return 0; sleep 0.5; done
  echo "timed out waiting for $1" >&2
  return 1
}

echo "shop at $base, display $DISPLAY"
for _ in $(seq 120); do xdotool search --name '^Brevano$' >/dev/null 2>&1 && break; sleep 0.5; done
sleep 8
shot login-page

# Places on the screen (the main window centred, 1100 x 900).
login_id="447 185"; design_album="399 282"; home_save="411 515"
tree_home="352 137"; tree_photos="427 154"; next_page="1084 813"
cell_beach="372 422"; cell_forest="462 422"; frame_1="761 415"; frame_2="1111 415"
menu_text="286 271"; text_memo="426 167"; text_add="432 238"
zoom_knob="1093 179"; zoom_more="1165 179"; fit_button="1268 177"
vscroll_thumb="1316 260"; vscroll_lower="1316 560"; hscroll_thumb="615 787"; hscroll_right="900 787"
order_button="1316 124"; order_yes="759 590"; web_back_menu="800 600"; web_back="841 609"; order_upload="354 301"
title_home="412 71"; message_close="336 231"
menu_retouch="1060 127"; retouch_help="1159 819"; retouch_close="1284 160"
menu_photo="286 133"; menu_frame="286 202"; text_font="432 292"; undo_button="868 124"
auto_fill="432 926"; retouch_button="1060 124"; frame_item="362 330"; page_middle="936 470"
strip_page0="620 884"; strip_page1="742 884"; strip_page2="864 884"; strip_page3="986 884"
strip_page4="1108 884"
page_area="640x600+560+175"; strip_area="780x104+548+838"

# 1. Log in: the id and password typed into the shop's page.
click $login_id
type_text kim
key Tab
type_text 'summer pass'
key Return
shot logged-in 4

# 2. Open a design and go to its page with four frames.
open_design() {
  click $design_album 12
  local i
  for i in 1 2 3 4; do click $next_page 1.5; done
}
open_design

# 2b. The retouch tool, centred on the main window; its help button brings
# the help window up above the tool (its transient, on top, active); Alt+F4
# closes the help window and the input goes back to the tool, whose X closes
# it. The steps below show that the main window answers again.
stacked_above() {  # window $1 stands above window $2
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g')
  local i=0 a=-1 b=-1 w
  for w in $order; do
    [ $((w)) -eq $(($1)) ] && a=$i
    [ $((w)) -eq $(($2)) ] && b=$i
    i=$((i + 1))
  done
  [ "$a" -gt "$b" ] && [ "$b" -ge 0 ]
}
active_window() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'; }
click $menu_retouch 3
tool=$(xdotool search --onlyvisible --name '^보정작업$' | head -1)
[ -n "$tool" ] || { echo "the retouch tool did not open" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$tool")"
[ "$X" -eq 300 ] && [ "$Y" -eq 150 ] || { echo "the retouch tool is at $X,$Y, not centred" >&2; exit 1; }
click $retouch_help 4
shot retouch-help
help=$(xdotool search --onlyvisible --name '^도움말$' | head -1)
[ -n "$help" ] || { echo "no help window" >&2; exit 1; }
xprop -id "$help" WM_TRANSIENT_FOR | grep -q "# $(printf '0x%x' "$tool")\$" ||
  { echo "the help window is not the tool's transient" >&2; exit 1; }
stacked_above "$help" "$tool" || { echo "the help window is behind the tool" >&2; exit 1; }
[ $(($(active_window))) -eq "$help" ] || { echo "the help window does not have the input" >&2; exit 1; }
key alt+F4
sleep 1
[ $(($(active_window))) -eq "$tool" ] || { echo "the input did not go back to the tool" >&2; exit 1; }
click $retouch_close 2
xdotool search --onlyvisible --name '^보정작업$' >/dev/null 2>&1 && { echo "the tool's X did not close it" >&2; exit 1; }
shot retouch-closed
# 3. The photo folder chosen in the tree; two photos dragged from the
# browser into the first two frames.
click $tree_home 1
click $tree_photos 3
shot design-open
click $cell_forest
drag $cell_beach $frame_1
click $cell_beach
drag $cell_forest $frame_2
shot photos-in-frames

# 4. The text typed into the text panel's memo and added to the page.
click $menu_text 1
click $text_memo
type_text 'Summer 2026'
click $text_add 1.5
shot text-added

# 4a. Its font changed in the font box, then undone: the design keeps the
# text in the panel's font (checked in the uploaded design).
click $text_font 1
key Down
key Return
shot font-changed
click $undo_button 1.5
shot font-undone

# 4b. Undo right after a page change: the page arrived at (three empty
# frames) stays as it is. The undo button is hidden; a press where it sits
# changes nothing.
click $strip_page3 2
mouse_away
shot page-changed
before=$(last_shot page-changed)
click $undo_button 1.5
mouse_away
shot undo-after-page-change
same_region "$before" "$(last_shot undo-after-page-change)" $page_area ||
  fail "the undo after the page change changed the page"
click $strip_page4 2

# 4c. One item of the frame palette dragged onto the page.
click $menu_frame 1
drag $frame_item $page_middle
shot frame-dragged

# 4d. 사진 자동 담기 fills the empty frames with the two photos; then every
# strip thumbnail must already show its page: visiting the pages changes
# none of them.
click $menu_photo 1
click $auto_fill 8
click $strip_page2 2
mouse_away
shot auto-filled
filled=$(last_shot auto-filled)
for p in "$strip_page0" "$strip_page1" "$strip_page2"; do click $p 2; done
mouse_away
shot pages-visited
same_region "$filled" "$(last_shot pages-visited)" $strip_area ||
  fail "strip thumbnails after 사진 자동 담기 were not their pages"
click $strip_page4 2

# 5. Zoom in with the zoom slider, scroll by dragging both scroll bars'
# thumbs (the wheel resizes the selection), then fit.
drag $zoom_knob $zoom_more
shot zoomed-in
drag $vscroll_thumb $vscroll_lower
drag $hscroll_thumb $hscroll_right
shot scrolled
click $fit_button 1.5
shot fitted

# 6. Upload: the order button, its question answered Yes, the shop's order
# page and its order link. The upload empties the editor.
click $order_button 2
shot order-question
click $order_yes 4
shot order-page
click $order_upload
for _ in $(seq 120); do ls "$work/shop/uploads/"* >/dev/null 2>&1 && break; sleep 0.5; done
sleep 3
shot uploaded
upload=$(ls -t "$work/shop/uploads/"* 2>/dev/null | head -1 || true)
[ -n "$upload" ] || { echo "the shop received no design" >&2; exit 1; }
cp "$upload" "$out/uploaded.qfd"

# 7. Save as page images: the design opened again with a photo, the order
# page, back to the shop's home page, its save link, a name typed into the
# save dialog; the shop confirms the save.
click $title_home 3
open_design
click $cell_forest
drag $cell_beach $frame_1
shot opened-again
click $order_button 2
click $order_yes 4
xdotool mousemove $web_back_menu click 3
sleep 1
click $web_back 3
click $home_save 3
shot save-dialog
key ctrl+a
type_text "$work/saved/summer"
key Return
for _ in $(seq 120); do [ -e "$work/saved/summer_01.jpg" ] && break; sleep 0.5; done
sleep 10
shot saved
saved=$(ls "$work/saved" | wc -l)
[ "$saved" -ge 1 ] || { echo "no page images were saved" >&2; exit 1; }
cp "$work/saved/summer_05.jpg" "$out/saved_page_05.jpg" 2>/dev/null || cp "$work/saved/summer_01.jpg" "$out/"
# 7b. The message page's 닫기 shows the emptied editor: its page strip holds
# no thumbnail of the saved design.
click $message_close 3
mouse_away
shot closed-after-save
same_region "$out/$(printf '%02d' $((step - 3)))-opened-again.png" "$(last_shot closed-after-save)" "$strip_area" &&
  fail "the page strip still shows the saved design after 닫기"
# 홈 from the editor asks first (the question is the active window; its 예
# sits at 136,143 of it); 예 takes the shop's home page again.
click $title_home 2
eval "$(xdotool getactivewindow getwindowgeometry --shell)"
click $((X + 156)) $((Y + 153)) 3

# 8. Help from the retouch tool (the design opened once more): it comes up
# on top of the tool, takes the input and gives it back when closed; the
# tool then closes with its X.
click $title_home 3
open_design
click $retouch_button 3
if tool=$(window_named '보정작업'); then
  eval "$(xdotool getwindowgeometry --shell "$tool")"
  click $((X + WIDTH - 140)) $((Y + HEIGHT - 28)) 4
  shot help-over-tool
  if help=$(window_named '도움말'); then
    [ "$(xdotool getactivewindow)" = "$help" ] || fail "the help window is not the active window"
    xdotool windowactivate --sync "$help" key alt+F4 || true
    window_gone '도움말' || fail "the help window did not close"
    xdotool windowactivate --sync "$tool" 2>/dev/null || true
    click $((X + WIDTH - 15)) $((Y + 10)) 2
    window_gone '보정작업' || fail "the retouch tool did not close after the help"
  else
    fail "no help window over the retouch tool"
  fi
  shot help-closed
else
  fail "the retouch tool did not open"
fi
alive

# 9. The design the shop received holds the text in the panel's font, both
# photos and the frame from the palette.
"$build/tools/brevano-tool" qfd objects "$out/uploaded.qfd" >"$out/uploaded.txt"
grep -q 'text="Summer 2026" font="나눔바른고딕"' "$out/uploaded.txt" ||
  fail "the uploaded design lacks the text in its font"
for p in beach forest; do
  grep -q "=$p.jpg" "$out/uploaded.txt" || fail "the uploaded design lacks $p.jpg"
done
grep -q 'hint=IL_02_Frame' "$out/uploaded.txt" || fail "the uploaded design lacks the frame from the palette"
echo "page images saved: $saved; uploaded design: $out/uploaded.qfd"
[ "${#failed[@]}" = 0 ] || { printf 'failed: %s\n' "${failed[@]}" >&2; exit 1; }
