# The doctor scenarios' shared steps: the client's data folder as each build sees it, and the
# pairing record put in place. Sourced after tests/lib/lab.sh; the lab host is "client".

# data_folder BUILD: the client's data folder as the build under test sees it (Linux path).
data_folder() {
  if [ "$1" = windows ]; then
    lab_wine_path client "$(lab_wine_folder client LOCALAPPDATA)\\VELMOR\\EkKullanici"
  else
    echo "$LAB_DIR/linux-local/VELMOR/EkKullanici"
  fi
}

# use_build BUILD: sets DATA for BUILD; the Linux build finds its data folder through LOCALAPPDATA,
# Wine sets its own for the prefix.
use_build() {
  if [ "$1" = linux ]; then export LOCALAPPDATA=$LAB_DIR/linux-local; else unset LOCALAPPDATA; fi
  DATA=$(data_folder "$1")
}

# set_record [NAME ADDRESS]: the remembered register in DATA, or none; earlier reports are removed.
set_record() {
  rm -f "$DATA/AnaKasa.json" "$DATA/AnaKasa.txt" "$DATA/tanilama.txt"
  mkdir -p "$DATA"
  [ $# -eq 0 ] || pair_record "$1" "$2" >"$DATA/AnaKasa.json"
}
