# The doctor scenarios' shared steps: the client's data folder as each build sees it, the pairing
# record put in place, and one doctor run with its checks. Sourced after tests/lib/lab.sh; the lab
# host is "client".

# data_folder BUILD: the client's data folder as the build under test sees it (Linux path). Asking
# Wine costs a second or two, so each build's answer is kept for the run.
declare -gA DOCTOR_DATA_FOLDERS=()
data_folder() {
  if [ -z "${DOCTOR_DATA_FOLDERS[$1]:-}" ]; then
    if [ "$1" = windows ]; then
      DOCTOR_DATA_FOLDERS[$1]=$(lab_wine_path client "$(lab_wine_folder client LOCALAPPDATA)\\VELMOR\\EkKullanici")
    else
      DOCTOR_DATA_FOLDERS[$1]=$LAB_DIR/linux-local/VELMOR/EkKullanici
    fi
  fi
  echo "${DOCTOR_DATA_FOLDERS[$1]}"
}

# use_build BUILD: the Linux build finds its data folder through LOCALAPPDATA, Wine sets its own for
# the prefix; the folder is looked up here, in this shell, so that the lookups in $(...) find it kept.
use_build() {
  if [ "$1" = linux ]; then export LOCALAPPDATA=$LAB_DIR/linux-local; else unset LOCALAPPDATA; fi
  data_folder "$1" >/dev/null
}

# set_record BUILD [NAME ADDRESS]: the remembered register in BUILD's data folder, or none; earlier
# reports are removed.
set_record() {
  local data
  data=$(data_folder "$1"); shift
  rm -f "$data/AnaKasa.json" "$data/AnaKasa.txt" "$data/tanilama.txt"
  mkdir -p "$data"
  [ $# -eq 0 ] || pair_record "$1" "$2" >"$data/AnaKasa.json"
}

# English words of ours that the default (Turkish) report must not hold, as whole words in any case:
# the same list as the verdict sentences' table test (kEnglishWords, tests/unit/diagnosis_test.cpp).
# The verdict codes on its first line are names for support, quoted texts are the program's own, and
# log lines are the log's.
DOCTOR_ENGLISH_WORDS='the|and|or|is|are|of|register|registers|refused|connection|answer|answers|answered|status|timed out|server|firewall|network|sweep|swept|skipped|address|addresses|response|page|found|missing|damaged|cancelled|probe|probes|probed|seconds|gateway|nothing|none|evidence|reachable|stale|failed|incomplete|unresolved|lingering|confirmed|wrong-page|no-answer|selected|paired|needs|unknown|usage|takes|main'

# doctor_turkish_only LABEL FILE: fails when FILE, a saved default report, holds an English word of ours.
doctor_turkish_only() {
  local english
  english=$(tr -d '\r' <"$2" | sed -E '/^SONUÇ: /s/[a-z]+(-[a-z]+)+(, )?//g' | grep -vE '^    [0-9]{4}-[0-9]{2}-[0-9]{2} ' |
    sed 's/"[^"]*"//g' | LC_ALL=C.UTF-8 grep -oiwE "$DOCTOR_ENGLISH_WORDS" | sort -u | tr '\n' ' ') || true
  [ -z "$english" ] || lab_fail "$1: the Turkish report holds English words ($english):
$(cat "$2")"
}

# doctor_check BUILD LABEL EXIT JSON_FILE [DOCTOR_ARGS...] [-- CONDITION... [--text TEXT...]]: one
# `ekdiag doctor --json` on the client, the report in its default language. The exit status must be
# EXIT and every PATH OP VALUE condition (tests/lib/json_check.py) must hold on the JSON, which is
# kept in JSON_FILE; the saved tanilama.txt must hold every TEXT and no English word of ours.
doctor_check() {
  local build=$1 label="$1 $2" want_exit=$3 json_file=$4; shift 4
  local args=() conditions=() texts=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  while [ $# -gt 0 ] && [ "$1" != --text ]; do conditions+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  texts=("$@")
  local status=0 out report flat text
  out=$(lab_tool "$build" client ekdiag doctor --json "${args[@]}") || status=$?
  [ "$status" -eq "$want_exit" ] || lab_fail "$label: exit $status, expected $want_exit: $out"
  printf '%s' "$out" >"$json_file"
  expect_json "$label" "$out" elapsedMs lt 18000 "${conditions[@]}"
  report=$(data_folder "$build")/tanilama.txt
  [ -f "$report" ] || lab_fail "$label: no tanilama.txt in $(data_folder "$build")"
  doctor_turkish_only "$label" "$report"
  # Long sentences are wrapped: the texts are looked for with every run of white space as one space.
  flat=$(tr -d '\r' <"$report" | tr -s ' \n' '  ')
  for text in "${texts[@]}"; do
    [[ "$flat" == *"$text"* ]] || lab_fail "$label: the report lacks \"$text\":
$(cat "$report")"
  done
  # EK_DOCTOR_REPORTS=DIR keeps each report, e.g. to show what a technician sees.
  [ -z "${EK_DOCTOR_REPORTS:-}" ] || cp "$report" "$EK_DOCTOR_REPORTS/${label//[^A-Za-z0-9]/-}.txt"
}
