# The tests' oracle (tests/oracle.json) as shell variables: T_<TEXT> for each of the program's texts
# (T_MSG_NONE_FOUND, T_DETAIL_CONNECTED, ...), GUI_<ID> for each control id (GUI_MANUAL_BUTTON, ...),
# GUI_* for its window classes, names and layout, and INSTALLER_* for the installer's names and texts
# (INSTALLER_PRODUCT, INSTALLER_NO_EDGE, INSTALLER_NOTE_PAIRED, ...). Each name follows the oracle's
# key, which is the program's (or the installer script's) own name for the value.
# Sourced through tests/lib/lab.sh; the values are the oracle's, read once, never the program's.

oracle_load() {
  local name value
  while IFS= read -r -d '' name && IFS= read -r -d '' value; do
    printf -v "$name" '%s' "$value"
  done < <("$EK_PYTHON" "$EK_LIB/json_check.py" vars "$EK_LIB/../oracle.json" \
    'T_*=texts' 'INSTALLER_*=installer' GUI_MAIN=names/mainWindowClass GUI_OVERLAY=names/overlayWindowClass \
    GUI_MUTEX=names/instanceMutexName GUI_CAPTION=names/programCaption GUI_EDGE_TITLE=names/edgeTitle \
    GUI_SCAN_STATUS_MSG=messages/scanStatusMsg 'GUI_*=controlIds' \
    GUI_SCREEN_WIDTH=screen/width GUI_SCREEN_HEIGHT=screen/height GUI_MAIN_RECT=mainWindow \
    'GUI_OVERLAY_*=overlay' 'GUI_LAYOUT=layout/*/{class,text,rect,id}' 'GUI_PLACES=layout/*/{rect,id}' \
    GUI_STATUS_X='layout/[role=status]/rect/x' GUI_STATUS_Y='layout/[role=status]/rect/y' \
    GUI_DETAIL_X='layout/[role=detail]/rect/x' GUI_DETAIL_Y='layout/[role=detail]/rect/y')
  [ -n "${GUI_DETAIL_Y:-}" ] || lab_fail "cannot read the oracle tests/oracle.json"
  # The overlay sits at a fixed distance from the screen's right edge.
  GUI_OVERLAY_RECT="{\"x\":$((GUI_SCREEN_WIDTH - GUI_OVERLAY_RIGHT_GAP)),\"y\":$GUI_OVERLAY_TOP,\"width\":$GUI_OVERLAY_WIDTH,\"height\":$GUI_OVERLAY_HEIGHT}"
  # The status and detail labels have no control id: guidriver's "=X,Y" selector finds them by
  # place, and a path of json_check.py finds them in guidriver's JSON.
  GUI_STATUS="=$GUI_STATUS_X,$GUI_STATUS_Y"
  GUI_DETAIL="=$GUI_DETAIL_X,$GUI_DETAIL_Y"
  GUI_STATUS_TEXT="controls/[rect.x=$GUI_STATUS_X,rect.y=$GUI_STATUS_Y]/text"
  GUI_DETAIL_TEXT="controls/[rect.x=$GUI_DETAIL_X,rect.y=$GUI_DETAIL_Y]/text"
}
oracle_load
