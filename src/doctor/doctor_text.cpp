// The doctor's text: short sections, a label column of fixed width, no colours or line drawing, so
// that it reads the same in cmd.exe, in a file and in a mail to support.
#include <algorithm>
#include <sstream>

#include "discovery/offer.h"
#include "discovery/probe_class.h"
#include "doctor/diagnosis_text.h"
#include "doctor/doctor_text.h"
#include "doctor/presence.h"
#include "texts/texts.h"

namespace {
// Includes the two-space indent, so a label of up to 23 letters keeps the column: 2 + 23 = 25,
// padded by one space to 26.
constexpr std::size_t kLabelWidth = 26;
// Only paragraph wraps to this width; rows and single lines run on as long as their text.
constexpr std::size_t kLineWidth = 79;

// Letters, not bytes, so that Turkish labels line up like English ones.
std::size_t visibleWidth(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so each code point counts once: "Süre" is 5 bytes
  // and counts as 4. The text has to be UTF-8 for this to hold.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Collects the report in one stream: the section functions below append to it in turn and the
// caller takes Out.str() at the end. Title and verdict lines go into Out directly, because section
// would put a blank line first and the other methods indent.
struct Writer {
  std::ostringstream Out;
  void section(const std::string& title) { Out << '\n' << title << '\n'; }
  void row(const std::string& label, const std::string& text) {
    // An empty text makes the row a bare heading without trailing blanks, as sweep uses it above
    // the neighbour paragraph.
    if (text.empty()) {
      Out << "  " << label << '\n';
      return;
    }
    std::string padded = "  " + label;
    const std::size_t width = visibleWidth(padded);
    // A label that fills or passes the column still gets one space, so label and text never run
    // together. The subtraction runs only when width is smaller, as std::size_t would wrap round
    // below zero.
    padded += width < kLabelWidth ? std::string(kLabelWidth - width, ' ') : std::string(" ");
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
      // The 1 is the space before the next word. With a margin of 4 and 70 letters gathered, a
      // word of 4 still fits (79) and one of 5 starts a new line (80). A word wider than the line
      // is written whole, and the empty check keeps a blank line from appearing before it.
      if (!current.empty() && margin.size() + visibleWidth(current) + 1 + visibleWidth(word) > kLineWidth) {
        Out << margin << current << '\n';
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    if (!current.empty()) Out << margin << current << '\n';
  }
};

std::string presenceText(Presence present, const Say& say) {
  switch (present) {
    case Presence::ResolvedNow:
      return say(" (adres çözümlemesine şimdi cevap verdi)", " (answered address resolution just now)");
    case Presence::TableOnly:
      return say(" (adres tablosunda; bir dakikaya kadar eski olabilir)",
                 " (in the neighbour table; may be up to a minute old)");
    // Unknown adds nothing. It is also the default that judgePresence leaves on a host that
    // answered TCP, where the outcome speaks for itself.
    case Presence::Unknown:
      break;
  }
  return {};
}

std::string outcomeText(const ProbeOutcome& outcome, Language language) {
  return probeClassText(probeClassOf(outcome), language) + ": " + probeReasonText(outcome, language);
}

std::string findingText(const HostFinding& host, const Say& say) {
  return outcomeText(host.Outcome, say.Lang) + presenceText(host.Present, say);
}

std::string freshnessText(NeighbourFreshness freshness, const Say& say) {
  switch (freshness) {
    case NeighbourFreshness::Confirmed:
      return say("doğrulanmış", "confirmed");
    case NeighbourFreshness::Lingering:
      return say("eskimiş", "lingering");
    // Unresolved shares the return below the switch, so a value outside the enum also reads as
    // unresolved, which counts for nothing.
    case NeighbourFreshness::Unresolved:
      break;
  }
  return say("çözülemedi", "unresolved");
}

// The neighbour entry beside a host: Turkish by how much it proves, English by the system's own word.
std::string neighbourText(const NeighbourEntry& entry, const Say& say) {
  const std::string hardware = hardwareText(entry.Hardware);
  return "ARP " + say(freshnessText(entry.Freshness, say), entry.State) + (hardware.empty() ? "" : " " + hardware);
}

std::string kindText(AdapterKind kind, const Say& say) {
  switch (kind) {
    case AdapterKind::Ethernet:
      return say("kablolu (Ethernet)", "wired (Ethernet)");
    case AdapterKind::Wireless:
      return say("kablosuz (Wi-Fi)", "wireless (Wi-Fi)");
    case AdapterKind::Tunnel:
      return say("VPN / tünel", "VPN / tunnel");
    case AdapterKind::Loopback:
      return say("yerel döngü", "loopback");
    case AdapterKind::Other:
      break;
  }
  return say("diğer", "other");
}

// None is the one case that means the address is swept. The English words after "skipped: " repeat
// those of sweepSkipName but are typed out separately, so a changed or added reason has to be
// entered in both.
std::string skipText(SweepSkip skip, const Say& say) {
  switch (skip) {
    case SweepSkip::None:
      return say("taranır: kendi /24 ağı", "swept: its own /24");
    case SweepSkip::NotIpv4:
      return say("taranmaz: IPv4 değil", "skipped: not IPv4");
    case SweepSkip::Loopback:
      return say("taranmaz: yerel döngü", "skipped: loopback");
    case SweepSkip::AdapterDown:
      return say("taranmaz: bağdaştırıcı kapalı", "skipped: adapter down");
    case SweepSkip::LinkLocal:
      return say("taranmaz: 169.254 adresi (DHCP cevap vermedi)", "skipped: link-local (no DHCP answer)");
    case SweepSkip::CarrierNat:
      return say("taranmaz: operatör NAT adresi (100.64-127)", "skipped: carrier-grade NAT");
    case SweepSkip::Public:
      return say("taranmaz: genel (özel olmayan) adres", "skipped: public");
    case SweepSkip::NotInUse:
      return say("taranmaz: Windows bu adresi henüz kullanmıyor", "skipped: not in use");
    case SweepSkip::NoMask:
      return say("taranmaz: maske yok", "skipped: no mask");
  }
  return {};
}

// A swept address whose mask is wider than /24: the sweep covers only its own /24 of the network.
std::string widerNetworkText(const PcAddress& a, const Say& say) {
  const auto mask = parseDottedIPv4(a.Mask);
  if (a.Skipped != SweepSkip::None || !mask || (*mask)[2] == 255) return {};
  return say(" (ağ daha geniş: geri kalanı taranmaz)", " (the network is wider: the rest is not swept)");
}

// Only a state that is not the usual one is shown: it explains an address that carries no traffic.
std::string addressStateText(AddressState state, const Say& say) {
  // The texts open with a comma because thisPc appends them straight to the row.
  switch (state) {
    case AddressState::Preferred:
      return {};
    case AddressState::Tentative:
      return say(", durum: henüz denetleniyor (yeni alındı)", ", state: tentative (just assigned)");
    case AddressState::Duplicate:
      return say(", durum: ÇAKIŞMA (başka bir cihaz da bu adresi kullanıyor)",
                 ", state: DUPLICATE (another device holds this address too)");
    case AddressState::Deprecated:
      return say(", durum: süresi dolmak üzere", ", state: deprecated");
    case AddressState::Other:
      break;
  }
  return say(", durum: kullanılamıyor", ", state: not usable");
}

void thisPc(Writer& w, const DoctorReport& r, const Say& say) {
  w.section(say("Bu bilgisayar", "This PC"));
  bool anyPrivate = false;
  for (const auto& adapter : r.Adapters) {
    std::string gateways;
    for (const auto& gateway : adapter.Gateways) gateways += (gateways.empty() ? "" : ", ") + gateway;
    w.row(quoted(adapter.Name), kindText(adapter.Kind, say) + (adapter.Up ? "" : say(", kapalı", ", down")) +
                                    say(", ağ geçidi ", ", gateway ") + (gateways.empty() ? say("yok", "none") : gateways));
    for (const auto& a : r.Addresses) {
      // Addresses are joined to adapters by name alone, so an address is listed only where its
      // Adapter equals an adapter's Name exactly.
      if (a.Adapter != adapter.Name) continue;
      const std::string mask = say("maske ", "mask ") + (a.Mask.empty() ? say("yok", "none") : a.Mask);
      anyPrivate = anyPrivate || a.Skipped == SweepSkip::None;
      w.row("  " + a.IP, mask + ", " + skipText(a.Skipped, say) + widerNetworkText(a, say) +
                             addressStateText(a.State, say));
    }
  }
  if (r.Addresses.empty()) w.line(say("Hiç IPv4 adresi yok.", "No IPv4 address at all."));
  // anyPrivate is set only by a listed address that is swept, so a PC without addresses gets both
  // this line and the one above.
  if (!anyPrivate) w.line(say("Özel IPv4 adresi yok: taranacak ağ yok.", "No private IPv4 address: nothing to sweep."));
  w.row(say("Hedefler", "Targets"), std::to_string(r.Targets.hosts.size()) + say(" adres, TCP ", " addresses on TCP ") +
                                        std::to_string(kRegisterHttpPort));
}

// Judges one file by itself; the Remembered row in record shows what was loaded in the end, so the
// two can be compared.
std::string recordState(const RecordFile& file, const Say& say) {
  switch (file.State) {
    case RecordState::Missing:
      return say("yok", "missing");
    case RecordState::Ok:
      return say("tamam: ", "ok: ") + registerText(file.Holds, say.Lang);
    case RecordState::Damaged:
      return say("bozuk veya boş (kullanılmıyor)", recordStateName(file.State));
    case RecordState::NoAddress:
      break;
  }
  return say("1. satırda özel adres yok (kullanılmıyor)", recordStateName(file.State));
}

void record(Writer& w, const DoctorReport& r, const Say& say) {
  w.section(say("Kayıt (", "Record (") + r.DataFolder + ")");
  w.row("AnaKasa.json", recordState(r.Json, say));
  w.row("AnaKasa.txt", recordState(r.Legacy, say));
  w.row(say("Kayıtlı ana kasa", "Remembered"), registerText(r.Loaded, say.Lang));
  // An empty log ends the function here, so a row that must appear in every report belongs above
  // this test.
  if (r.LogTail.empty()) {
    w.row("baglanti.log", say("yok veya boş", "missing or empty"));
    return;
  }
  w.row("baglanti.log", say("son satırlar:", "last lines:"));
  for (const auto& line : r.LogTail) w.line("  " + line);
}

void dumps(Writer& w, const DoctorReport& r, const Say& say) {
  // Besides leaving out an empty section, this return guards the front() calls below, which are
  // undefined on an empty vector.
  if (r.CrashDumps.empty()) return;
  w.section(say("Çökme dökümleri", "Crash dumps"));
  for (const auto& dump : r.CrashDumps) w.row(dump.Name, dump.When);
  // front() is the newest dump only because the report lists them newest first; in another order
  // this would name the wrong file to send.
  w.paragraph(say("Program çökmüş: en yenisini (" + r.CrashDumps.front().Name + ") tanilama.txt ile birlikte "
                  "desteğe gönderin.",
                  "The program crashed: send the newest (" + r.CrashDumps.front().Name + ") to support together "
                  "with tanilama.txt."),
              4);
}

// Shows the steps before the sweep: first the address, then the name. The address row takes what
// there is: a probe finding, else a recorded address that was skipped, else a note that none is
// remembered.
void remembered(Writer& w, const DoctorReport& r, const Say& say) {
  const auto& d = r.Diagnosis;
  w.section(!r.Diagnosis.Typed ? say("Kayıtlı ana kasa", "Remembered register")
                               : say("Yazılan adres", "Typed address"));
  if (d.Remembered) {
    w.row(d.Remembered->IP, findingText(*d.Remembered, say));
  } else if (r.RememberedIgnored) {
    w.row(say("Adres", "Address"), quoted(d.RememberedIP) +
                                       say(" kullanılmadı: düz IPv4 adresi (ör. 192.168.1.20) değil. Program bu "
                                           "adresi atlar, ana kasayı adından veya taramayla bulup kaydı düzeltir.",
                                           " ignored: not a plain IPv4 address (such as 192.168.1.20). The "
                                           "program skips it, finds the register by name or by the sweep and "
                                           "mends the record."));
  } else {
    w.row(say("Adres", "Address"), say("kayıtlı adres yok", "none remembered"));
  }
  if (!r.NameLookedUp) {
    // Without a lookup there are two explanations: no name was loaded or the address was typed, so
    // there was nothing to ask; otherwise a name was at hand but the search did without it.
    w.row(say("Ad sorgusu", "Name lookup"), r.Loaded.Name.empty() || r.Diagnosis.Typed
                                                ? say("sorgulanacak ad yok", "no name to look up")
                                                : say("gerekmedi", "not needed"));
    return;
  }
  w.row(say("Ad sorgusu", "Name lookup"),
        quoted(r.Loaded.Name) + say(" ve ", " and ") + quoted(r.Loaded.Name + ".local") + ": " +
            (d.NameAnswers.empty() ? say("özel IPv4 cevabı yok", "no private IPv4 answer")
                                   : std::to_string(d.NameAnswers.size()) + say(" cevap", " answer(s)")));
  for (const auto& answer : d.NameAnswers) w.row("  " + answer.IP, findingText(answer, say));
}

std::string neighbourNote(const NeighbourSummary& n, const Say& say) {
  // Returns before any counts are written, because with an unreadable table zeros would look like
  // a finding.
  if (!n.Readable)
    return say("Adres tablosu okunamadı: sessiz bir makine ile olmayan bir makine ayırt edilemiyor.",
               "The neighbour table could not be read: a silent host cannot be told from an absent one.");
  std::string states;
  // Gathers all entries in one bracket: 3 lingering and 5 unresolved give " (lingering: 3,
  // unresolved: 5)". The first entry opens it, and an empty map leaves the string empty, so no
  // bare "()" appears.
  for (const auto& [freshness, count] : n.UncountedBy)
    states += (states.empty() ? " (" : ", ") + freshnessText(freshness, say) + ": " + std::to_string(count);
  if (!states.empty()) states += ")";
  std::string text =
      say(std::to_string(n.Counted) + " adres bu çalıştırmadaki kanıtla ağda sayıldı; " +
              std::to_string(n.Uncounted) +
              " adres tabloda görünüyor ama orada bir makine olduğunu "
              "göstermiyor (adres çözümlemesine cevap gelmedi ya da kayıt eskimiş), sayılmadı" +
              states + ".",
          std::to_string(n.Counted) + " swept addresses count as present on this run's evidence; " +
              std::to_string(n.Uncounted) + " more are listed but prove nothing and are not counted" +
              states + ".");
  // Counts the hosts for which the question was settled either way, so it can be larger than the
  // number found present.
  const std::string askedAfresh = std::to_string(n.SilentHosts.AskedAfresh);
  // judgePresence reports TableOnly as soon as one host was counted on its table entry, even if
  // others answered afresh, so the weaker evidence is the one named here.
  switch (n.SilentHosts.Evidence) {
    case Presence::ResolvedNow:
      return text + say(" Kanıt: adres çözümlemesi şimdi yeniden soruldu (" + askedAfresh + " adres).",
                        " Evidence: address resolution asked afresh (" + askedAfresh + " addresses).");
    case Presence::TableOnly:
      return text + say(" Kanıt: sistemin adres tablosu; bu sistemde adres çözümlemesi yeniden sorulamıyor, kanıt "
                        "bir dakikaya kadar eski olabilir.",
                        " Evidence: the system's neighbour table; this system gives no fresh resolution, so the "
                        "evidence may be up to a minute old.");
    case Presence::Unknown:
      break;
  }
  return text;
}

void sweep(Writer& w, const DoctorReport& r, const Say& say) {
  w.section(say("Ağ taraması ve duyurular", "Sweep and offers"));
  const auto& p = r.Diagnosis.Progress;
  const Language language = say.Lang;
  // Stands before the SweepRan test so that a search that ended at the address or the name still
  // shows its times. The row is left out when all three are zero.
  if (p.RememberedMs || p.NameMs || p.SweepMs)
    w.row(say("Adımların süresi", "Step times"),
          (!r.Diagnosis.Typed ? say("kayıtlı adres ", "remembered address ")
                              : say("yazılan adres ", "typed address ")) +
              secondsText(p.RememberedMs, language) + ", " + say("ad ", "name ") +
              secondsText(p.NameMs, language) + ", " + say("tarama ", "sweep ") +
              secondsText(p.SweepMs, language));
  if (!r.SweepRan) {
    w.line(r.Targets.hosts.empty() ? say("Yapılmadı: taranacak özel adres yok.", "Not run: no private address to sweep.")
                                   : say("Yapılmadı: ana kasa daha önce cevap verdi.",
                                         "Not run: the register answered first."));
    return;
  }
  std::string counts;
  // at() throws std::out_of_range for a class that is not in the map, so whenever SweepRan is true
  // Counts needs an entry for each class in kProbeClasses, zeros included. The array also fixes
  // the order in which the counts are printed.
  for (const ProbeClass probeClass : kProbeClasses) {
    counts += (counts.empty() ? "" : ", ") + probeClassText(probeClass, language) + " " +
              std::to_string(r.Counts.at(probeClass));
  }
  w.row(say("Denenen", "Probed"), std::to_string(r.Diagnosis.Progress.Probed) + say(" / ", " of ") +
                                      std::to_string(r.Targets.hosts.size()) + ": " + counts);
  w.row(say("Adres tablosu (ARP)", "Neighbour table"), "");
  w.paragraph(neighbourNote(r.Neighbours, say), 4);
  const auto& gateways = r.Diagnosis.Gateways;
  if (r.Alive.empty()) w.row(say("Ağda görülenler", "Alive hosts"), say("yok", "none"));
  for (const auto& host : r.Alive) {
    // Compared as text, so both sides need the same spelling of the address. The mark keeps a
    // router's answer from being taken for a register's.
    const bool gateway = std::find(gateways.begin(), gateways.end(), host.IP) != gateways.end();
    w.row(host.IP, outcomeText(host.Outcome, language) + (host.Neighbour ? "; " + neighbourText(*host.Neighbour, say) : "") +
                       (gateway ? say(" [ağ geçidi]", " [gateway]") : ""));
  }
  const std::string offersLabel = say("Duyurular (UDP ", "Offers (UDP ") + std::to_string(kDiscoveryPort) + ")";
  if (r.Diagnosis.Offers.empty()) w.row(offersLabel, say("yok", "none"));
  for (const auto& offer : r.Diagnosis.Offers) {
    // Ok is tested first, then NotProbed, and only then the failure text: an offer whose sender
    // was not tried must not read as a page that failed.
    w.row(say("Duyuru ", "Offer ") + quoted(offer.Offer.Name),
          say("gönderen ", "from ") + offer.Offer.IP + say(", sayfa ", ", page ") +
              (offer.Outcome.Ok ? say("açılıyor", "ok")
               : offer.Outcome.Failure == ProbeFailure::NotProbed
                   ? say("denenmedi", "not probed")
                   : say("açılmıyor: ", "fails: ") + probeReasonText(offer.Outcome, language)));
  }
}

void edge(Writer& w, const DoctorReport& r, const Say& say) {
  w.section("Edge");
  w.row("msedge.exe", r.EdgePath.empty() ? say("bulunamadı (program şunu gösterir: ", "none found (the program would show ") +
                                               quoted(kWarnNoEdge) + ")"
                                         : r.EdgePath);
}
}  // namespace

// Uses a Writer of its own and ends without a blank line, so the caller decides how header and
// report are joined.
std::string doctorHeader(const DoctorReport& r, Language language) {
  const Say say{language};
  Writer w;
  w.Out << say("VELMOR Ek Kullanıcı ağ tanılaması", "VELMOR waiter PC diagnosis") << '\n';
  w.row(say("Tarih", "Date"), r.StartedAt);
  w.row(say("ekdiag sürümü", "ekdiag version"), r.Version);
  w.row(say("Bilgisayar", "Computer"), r.ComputerName);
  w.row(say("Sistem", "System"), r.SystemVersion);
  return w.Out.str();
}

std::string doctorText(const DoctorReport& r, Language language) {
  const Say say{language};
  Writer w;
  std::string codes;
  // verdictName takes no language, so a code reads the same in the Turkish and the English report.
  for (const auto& f : r.Conclusion.Findings) codes += (codes.empty() ? "" : ", ") + std::string(verdictName(f.Code));
  w.Out << say("SONUÇ: ", "VERDICT: ") << codes << '\n';
  const auto paragraphs = verdictTexts(r.Conclusion, r.Diagnosis, language);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) w.Out << '\n';
    // Numbers appear only with several paragraphs: two become "1) ..." and "2) ..." with a blank
    // line between, while a single one stands bare. The number is added before wrapping so that it
    // counts towards the line width.
    w.paragraph(paragraphs.size() > 1 ? std::to_string(i + 1) + ") " + paragraphs[i] : paragraphs[i], 4);
  }
  w.row(say("Programın mesajı", "Program says"), quoted(programMessage(r)));
  // This is the search's register. After a typed address it can differ from the address checked,
  // and can be filled although the row above reports a failure.
  w.row(say("Seçilen ana kasa", "Selected"), r.Diagnosis.Result.Selected.IP.empty()
                                                 ? say("yok", "none")
                                                 : registerText(r.Diagnosis.Result.Selected, say.Lang));
  w.row(say("Süre", "Took"), secondsText(r.ElapsedMs, language) + say(" (arama ", " (search ") +
                                 secondsText(r.SearchMs, language) + ")");
  // Each section starts with its own blank line and heading, so the order can change here without
  // touching the spacing. The rows above have no heading and belong to the verdict.
  thisPc(w, r, say);
  record(w, r, say);
  dumps(w, r, say);
  remembered(w, r, say);
  sweep(w, r, say);
  edge(w, r, say);
  return w.Out.str();
}
