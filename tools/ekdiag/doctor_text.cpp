// The doctor's text: short sections, a label column of fixed width, no colours or line drawing, so
// that it reads the same in cmd.exe, in a file and in a mail to support.
#include <algorithm>
#include <sstream>

#include "discovery/probe_class.h"
#include "doctor_output.h"

namespace {
// Counts the two leading spaces as well, so a label has 24 characters before its text column
// begins.
constexpr std::size_t kLabelWidth = 26;
constexpr std::size_t kLineWidth = 79;

struct Writer {
  std::ostringstream Out;
  void section(const std::string& title) { Out << '\n' << title << '\n'; }
  void row(const std::string& label, const std::string& text) {
    // A label without text ends its line at once, so no padding trails behind it.
    if (text.empty()) {
      Out << "  " << label << '\n';
      return;
    }
    std::string padded = "  " + label;
    // A label too long for the column still gets one space, so it never runs into its text: 23
    // characters make 25 with the indent and are padded by one, and 24 or more take the fallback.
    padded += padded.size() < kLabelWidth ? std::string(kLabelWidth - padded.size(), ' ') : std::string(" ");
    Out << padded << text << '\n';
  }
  void line(const std::string& text) { Out << "  " << text << '\n'; }
  // A long sentence, wrapped at word boundaries so that an 80-column console does not cut words.
  void paragraph(const std::string& text, std::size_t indent) {
    const std::string margin(indent, ' ');
    std::istringstream words(text);
    std::string word, current;
    while (words >> word) {
      // A quoted program text stays on one line, so that it can be searched for as written.
      std::string more;
      while (std::count(word.begin(), word.end(), '"') % 2 == 1 && words >> more) word += " " + more;
      // The 1 is the space before the new word. With a margin of 4 and 70 characters collected, a
      // word of 4 makes 79 and stays, while a word of 5 makes 80 and starts a new line. The check
      // for an empty `current` lets a word longer than the line stand alone without a blank line
      // before it.
      if (!current.empty() && margin.size() + current.size() + 1 + word.size() > kLineWidth) {
        Out << margin << current << '\n';
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still held
    // here; a text without words writes nothing.
    if (!current.empty()) Out << margin << current << '\n';
  }
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string pairText(const Pair& pair) {
  // Only a pair with both fields empty is "nothing"; a name without an address is still shown,
  // with "address none".
  if (pair.IP.empty() && pair.Name.empty()) return "nothing";
  return "name " + quoted(pair.Name) + ", address " + (pair.IP.empty() ? "none" : pair.IP);
}

std::string findingText(const HostFinding& host) {
  std::string text = std::string(probeClassName(probeClassOf(host.Outcome))) + ": " + probeReason(host.Outcome);
  if (host.NeighbourAlive) text += " (answered address resolution)";
  return text;
}

void thisPc(Writer& w, const DoctorReport& r) {
  w.section("This PC");
  // Set by the first address without a skip reason. On a PC with no addresses it stays false, so
  // both sentences below are printed.
  bool anyPrivate = false;
  for (const auto& a : r.Addresses) {
    const std::string mask = "mask " + (a.Mask.empty() ? std::string("none") : a.Mask);
    anyPrivate = anyPrivate || a.Skipped.empty();
    w.row(a.IP, mask + (a.Skipped.empty() ? ", swept: its own /24" : ", skipped: " + a.Skipped));
  }
  if (r.Addresses.empty()) w.line("No IPv4 address at all.");
  if (!anyPrivate) w.line("No private IPv4 address: nothing to sweep.");
  w.row("Targets", std::to_string(r.Targets.hosts.size()) + " addresses on TCP 8787");
}

void record(Writer& w, const DoctorReport& r) {
  w.section("Record (" + r.DataFolder + ")");
  // What the file holds is shown only in the "ok" state; any other state stands alone as its word.
  w.row("AnaKasa.json", r.Json.State + (r.Json.State == "ok" ? ": " + pairText(r.Json.Holds) : ""));
  w.row("AnaKasa.txt", r.Legacy.State + (r.Legacy.State == "ok" ? ": " + pairText(r.Legacy.Holds) : ""));
  w.row("Remembered", pairText(r.Loaded));
  // An empty tail stands for a log that is missing as well as one without lines, hence the joint
  // wording.
  if (r.LogTail.empty()) {
    w.row("baglanti.log", "missing or empty");
    return;
  }
  w.row("baglanti.log", "last lines:");
  // With the two spaces that line() adds itself, log lines sit four deep, under their heading.
  for (const auto& line : r.LogTail) w.line("  " + line);
}

void remembered(Writer& w, const DoctorReport& r) {
  w.section("Remembered register");
  if (r.Remembered) {
    w.row(r.Remembered->IP, findingText(*r.Remembered));
  } else {
    w.row("Address", "none remembered");
  }
  if (!r.NameLookedUp) {
    w.row("Name lookup", r.Loaded.Name.empty() ? "no name remembered" : "not needed or not a plain name");
    return;
  }
  w.row("Name lookup", quoted(r.Loaded.Name) + " and " + quoted(r.Loaded.Name + ".local") + ": " +
                           (r.NameAnswers.empty() ? "no private IPv4 answer" : std::to_string(r.NameAnswers.size()) + " answer(s)"));
  for (const auto& answer : r.NameAnswers) w.row("  " + answer.IP, findingText(answer));
}

void sweep(Writer& w, const DoctorReport& r) {
  w.section("Sweep and offers");
  // Returning here keeps counts, neighbours and offers out of the report when no sweep ran, so
  // their zeros and "none" cannot be read as findings.
  if (!r.SweepRan) {
    w.line(r.Targets.hosts.empty() ? "Not run: no private address to sweep."
                                   : "Not run: the remembered register answered first.");
    return;
  }
  std::string counts;
  for (const char* name : kClassOrder) {
    // at() throws for a name that is not in the map, so Counts must hold every class in
    // kClassOrder, those with zero hosts included. Walking that array also fixes the order,
    // whatever order the map keeps.
    counts += (counts.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(r.Counts.at(name));
  }
  w.row("Probed", std::to_string(r.Probed) + " of " + std::to_string(r.Targets.hosts.size()) + ": " + counts);
  // The empty text puts the label on a line of its own, with the note wrapped beneath it.
  w.row("Neighbour table", "");
  w.paragraph(r.Neighbours.Note, 4);
  if (r.Alive.empty()) w.row("Alive hosts", "none");
  for (const auto& host : r.Alive) w.row(host.IP, host.Class + ": " + host.Detail);
  if (r.Offers.empty()) w.row("Offers (UDP 48240)", "none");
  for (const auto& offer : r.Offers) {
    w.row("Offer " + quoted(offer.Offer.Name), "from " + offer.Offer.IP + ", page " +
                                                    (offer.Outcome.Ok ? "ok" : "fails: " + probeReason(offer.Outcome)));
  }
}

void edge(Writer& w, const DoctorReport& r) {
  w.section("Edge");
  // The fallback quotes the program's message in Turkish, so that it can be matched with what the
  // waiter sees on the screen.
  w.row("msedge.exe", r.EdgePath.empty() ? "none found (the program would show \"Microsoft Edge bulunamadı. "
                                           "Windows Edge uygulaması gerekli.\")"
                                         : r.EdgePath);
}
}  // namespace

// Every section appends to the one stream in `w`, so the order of these calls is the order of the
// report, with the verdict after the evidence it rests on. The sections only read `r`, which must
// be complete before this is called.
std::string doctorText(const DoctorReport& r) {
  Writer w;
  w.Out << "VELMOR waiter PC diagnosis (ekdiag doctor)\n";
  thisPc(w, r);
  record(w, r);
  remembered(w, r);
  sweep(w, r);
  edge(w, r);
  w.section("Result");
  w.row("Program says", quoted(r.Result.Message));
  // The address alone decides: a selection that has a name but no address also reads "none".
  w.row("Selected", r.Result.Selected.IP.empty() ? "none" : pairText(r.Result.Selected));
  w.row("Verdict", r.Conclusion.Code);
  w.paragraph(r.Conclusion.Text, 4);
  w.row("Took", std::to_string(r.ElapsedMs) + " ms");
  return w.Out.str();
}
