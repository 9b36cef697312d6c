#!/usr/bin/env bash
# GUI scenario: the main window at 96 and 144 DPI (the session's LogPixels, as Windows' display
# scaling sets it). At 96 every position and size is the table's; at 144 each is 1.5 times as
# large. At both, the labels sit on the window's white background, not on button-face grey.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_before_others
gui_lab

# set_dpi DPI: the system DPI of every program started from now on in the prefix.
set_dpi() {
  lab_wine pc reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  lab_wine pc reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}

# label_pixels JSON PPM: from the screenshot PPM, the colour at a point of each label to the right
# of its text ("colours"), and how wide the text of the second label is ("textWidth": its right-most
# non-white pixel, from the label's left edge), which grows with the font.
label_pixels() {
  "$EK_PYTHON" - "$1" "$2" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
data = open(sys.argv[2], 'rb').read()
# P6 header: magic, width, height, maxval, each followed by whitespace
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    start = pos
    while not data[pos:pos + 1].isspace(): pos += 1
    fields.append(data[start:pos])
width = int(fields[1]); pixels = data[pos + 1:]
border = (r['rect']['width'] - r['client']['width']) // 2
left = r['rect']['x'] + border
top = r['rect']['y'] + r['rect']['height'] - r['client']['height'] - border
def colour(x, y):
    i = 3 * (y * width + x)
    return '#%02x%02x%02x' % tuple(pixels[i:i + 3])
labels = [c['rect'] for c in r['controls'] if c['class'].lower() == 'static']
colours = [colour(left + l['x'] + l['width'] - 8, top + l['y'] + l['height'] // 2) for l in labels]
l = labels[1]
inked = [x for x in range(l['width']) for y in range(l['height'])
         if colour(left + l['x'] + x, top + l['y'] + y) != '#ffffff']
print(json.dumps({'colours': colours, 'textWidth': max(inked, default=0)}))
PY
}

starts=0
# (dpi, window x, y, width, height on the 1280x1024 screen, connect button x, y, width, height)
for case in "96 315 272 650 470 30 228 314 48" "144 152 152 975 705 45 342 471 72"; do
  read -r dpi wx wy ww wh bx by bw bh <<<"$case"
  set_dpi "$dpi"
  gui_app_start_watched
  out=$GUI_FIRST_TEXTS
  expect_json "$dpi DPI: window" "$out" rect eq "{\"x\":$wx,\"y\":$wy,\"width\":$ww,\"height\":$wh}"
  expect_json "$dpi DPI: connect button" "$out" controls/4/id eq "$GUI_CONNECT_BUTTON" \
    controls/4/rect eq "{\"x\":$bx,\"y\":$by,\"width\":$bw,\"height\":$bh}"
  # Every control scales alike: the address field (30, 320, 300 x 36 at 96 DPI) as one more sample.
  expect_json "$dpi DPI: address field" "$out" controls/7/rect eq \
    "{\"x\":$((dpi * 30 / 96)),\"y\":$((dpi * 320 / 96)),\"width\":$((dpi * 300 / 96)),\"height\":$((dpi * 36 / 96))}"
  shot "main-window-${dpi}dpi"
  lab_exec pc import -display "$DISPLAY" -window root -depth 8 "$LAB_DIR/screen.ppm"
  pixels=$(label_pixels "$out" "$LAB_DIR/screen.ppm")
  expect_json "$dpi DPI: labels on white" "$pixels" colours len 6 colours each '"#ffffff"'
  if [ "$dpi" = 96 ]; then
    expect_json "96 DPI: label text drawn" "$pixels" textWidth gt 50
    text_at_96=$(json_get "$pixels" textWidth)
  else
    # The font grows with the DPI like everything else, about 1.5 times, and no more.
    expect_json "$dpi DPI: font scaled once" "$pixels" \
      textWidth gt "$((text_at_96 * 13 / 10)).$((text_at_96 * 13 % 10))" textWidth lt "$((text_at_96 * 17 / 10)).$((text_at_96 * 17 % 10))"
  fi
  # Closed once its first search has ended. A close in the middle of the sweep's 48 probes, under the
  # load of the whole suite, twice took Wine more than 30 s to end the process (not understood yet);
  # that is not what this scenario measures, and the other scenarios close between searches.
  starts=$((starts + 1))
  gui_wait_lines_matching "$GUI_DATA/baglanti.log" 'Not connected' "$starts" 40
  drv_ok "close" close "$GUI_MAIN" >/dev/null
  gui_app_wait_exit 30
done
echo "dpi: all scenarios passed"
