// The findings' codes and sentences, Turkish for the restaurant's technician and English for support,
// side by side so that both always say the same. Port numbers come from their constants.
#include "doctor/diagnosis_text.h"

#include <algorithm>
#include <utility>

#include "discovery/offer.h"
#include "discovery/probe_class.h"
#include "texts/texts.h"

namespace {
// Turns a Verdict into text: each finding becomes one paragraph in the language asked for, and
// verdictName gives its fixed code. verdictText joins what verdictTexts returns, and verdictTexts
// calls findingText for each finding, telling it whether the finding comes first and whether it
// stands alone, since some sentences depend on that. The wording draws on the finding's Hosts,
// Others and Quoted, and on the DiagnosisInput for names, step times and the search's result. No
// state is kept between calls.
constexpr std::size_t kListedAddresses = 5;

// The English "is"/"are" and plural -s; Turkish needs neither.
std::string isAre(std::size_t count) { return count == 1 ? " is" : " are"; }
std::string verbS(std::size_t count) { return count == 1 ? "s" : ""; }

// The firewall advice has two sides: Windows drops connections to a port nobody listens on just as it
// drops them to a blocked one, so the waiter server is checked on the register itself first.
std::string firewallAdvice(const Say& say) {
  const std::string port = std::to_string(kRegisterHttpPort);
  const std::string udp = std::to_string(kDiscoveryPort);
  // The loopback address never leaves the register, so this test separates the two causes: if the
  // page opens here, the server runs and the firewall is the suspect; if not, the server itself
  // is.
  const std::string local = "http://127.0.0.1:" + port + "/pc";
  // The English text keeps the Turkish labels with a gloss, because those are the words a Turkish
  // Windows shows on the screen.
  return say("Önce ana kasanın kendisinde " + local + " adresini açın: açılmıyorsa Garson sunucusu kapalıdır, "
             "onu başlatın. Açılıyorsa ana kasada Windows güvenlik duvarında ve varsa antivirüs "
             "programının güvenlik duvarında TCP " + port + " (ve UDP " + udp + ") için gelen bağlantılara "
             "izin verin ve ağ profilinin \"Ortak\" değil \"Özel\" olduğunu kontrol edin.",
             "First open " + local + " on the register itself: if it does not open, the waiter server is "
             "stopped; start it. If it opens, allow inbound TCP " + port + " (and UDP " + udp + ") in "
             "Windows' firewall and in any antivirus firewall on the register, and check that its network "
             "profile is \"Özel\" (private), not \"Ortak\" (public).");
}

// Starts with a space because callers append it straight after a full stop. It is added only where
// the register turned up at a new address.
std::string dhcpAdvice(const Say& say) {
  return say(" Ana kasaya sabit IP verin (modemde DHCP rezervasyonu), hep aynı adreste kalsın.",
             " Give the register a fixed address (a DHCP reservation in the router) so that it stays there.");
}

// Callers put this result into both arguments of their own say call. That works because the
// language is already chosen here: the argument for the other language is a mixed text, but it is
// the one not used.
std::string lookUpAddressAdvice(const Say& say) {
  return say(" Ana kasanın şu anki adresine ana kasanın kendisinde bakın (komut isteminde ipconfig).",
             " Look up the register's current address on the register itself (ipconfig in a command prompt).");
}

// Empty when the evidence is not old, so callers can append it without a test. It brings its own
// leading space, but the space before any advice that follows is the caller's.
std::string oldEvidenceNote(const Finding& f, const Say& say) {
  if (!f.OldEvidence) return {};
  return say(" (Bu kanıt sistemin adres tablosundan geliyor ve bir dakikaya kadar eski olabilir: makine "
             "az önce kapatıldıysa da böyle görünür.)",
             " (This evidence comes from the system's neighbour table and may be up to a minute old: a "
             "machine switched off a moment ago looks the same.)");
}

// Takes no Finding because everything it says comes from the progress counters. The figures come
// first, then a hint for each likely cause of the delay; both hints, one or neither may appear.
std::string cutShortText(const DiagnosisInput& input, const Say& say) {
  const auto& p = input.Progress;
  const Language language = say.Lang;
  // Cancelled probes count as probed: 64/254 with 12 cancelled means that 52 of the 64 ended in
  // some other way.
  const std::string probed = std::to_string(p.Probed) + "/" + std::to_string(p.Targets);
  // The three steps are listed in the same order however far the search got; a step that did not
  // run shows as 0.0 s.
  std::string text = say("Arama yarıda kaldı: " + probed + " adres denendi, " + std::to_string(p.Cancelled) +
                             " deneme süre bittiği için kesildi. Adımların süresi: kayıtlı adres " +
                             secondsText(p.RememberedMs, language) + ", makine adı " + secondsText(p.NameMs, language) +
                             ", ağ taraması " + secondsText(p.SweepMs, language) +
                             ". Bu, ağın boş olduğu anlamına gelmez.",
                         "The search was cut short: " + probed + " addresses probed, " +
                             std::to_string(p.Cancelled) + " probes cancelled by the deadline. Each step took: "
                             "remembered address " + secondsText(p.RememberedMs, language) + ", machine name " +
                             secondsText(p.NameMs, language) + ", sweep " + secondsText(p.SweepMs, language) +
                             ". This does not mean the network is empty.");
  // A lookup that ran out of time is a finding of its own.
  if (p.NameMs >= 2000 && !input.LookupUnanswered)
    text += say(" Makine adının sorgusu uzun sürdü: DNS ayarlarından yavaş veya ulaşılamayan ad sunucusunu "
                "kaldırın.",
                " The machine name's lookup was slow: remove the slow or unreachable name server from the "
                "DNS settings.");
  // With a single adapter there is nothing to switch off, so the hint needs at least two. Two
  // swept addresses on one adapter do not trigger it.
  if (p.Adapters > 1)
    text += say(" Bu bilgisayarda " + std::to_string(p.Adapters) + " ağ bağdaştırıcısı taranıyor: "
                "gereksiz olanı (VPN, sanal bağdaştırıcı, ikinci ağ kartı) devre dışı bırakın.",
                " This PC sweeps " + std::to_string(p.Adapters) + " adapters: disable the one not needed "
                "(VPN, virtual adapter, second network card).");
  text += say(" Sonra tanılamayı yeniden çalıştırın.", " Then run the diagnosis again.");
  return text;
}

// Each failing offer as "address (name, why the page fails)".
std::vector<std::string> offerTexts(const Finding& f, const DiagnosisInput& input, Language language) {
  // One entry for each host, in the finding's order, so that addressList can still count the hosts
  // it does not show.
  std::vector<std::string> texts;
  for (const auto& ip : f.Hosts) {
    // Matching the address alone is not enough: the entry quotes why the page failed, so an offer
    // whose page answered is passed over.
    const auto offer = std::find_if(input.Offers.begin(), input.Offers.end(),
                                    [&](const OfferFinding& o) { return o.Offer.IP == ip && !o.Outcome.Ok; });
    // Without a failing offer for this address there is no name or reason to quote. The bare
    // address still goes in, so the host is not lost from the sentence.
    if (offer == input.Offers.end()) {
      texts.push_back(ip);
    } else {
      texts.push_back(ip + " (" + offer->Offer.Name + ", " + probeReasonText(offer->Outcome, language) + ")");
    }
  }
  return texts;
}

// Announced over UDP but the page fails: what the page did decides what to do first.
std::string offerPageText(const Finding& f, const DiagnosisInput& input, const Say& say) {
  const std::string offers = addressList(offerTexts(f, input, say.Lang), say.Lang);
  const std::string port = std::to_string(kRegisterHttpPort);
  const std::string s = verbS(f.Hosts.size());
  // Every branch below continues this sentence after its semicolon, so a new branch must not begin
  // as a sentence of its own.
  const std::string announced =
      say(offers + " kendini ana kasa olarak duyuruyor, yani ana kasa programı çalışıyor; ",
          offers + " announce" + s + " a register over UDP, so the register program runs; ");
  // Quoted is the first host's outcome, so with several hosts that one decides the advice for all,
  // while offerTexts still shows each host's own reason. If it is unset, a default outcome picks
  // the branch.
  const ProbeOutcome outcome = f.Quoted.value_or(ProbeOutcome{});
  switch (probeClassOf(outcome)) {
    // A refusal is itself an answer: the network path works and nothing accepts connections on the
    // port. Firewall advice would mislead here, so the text goes straight to starting the server.
    case ProbeClass::Refused:
      return announced + say("ama TCP " + port +
                                 " bağlantıyı reddediyor: Garson sunucusu çalışmıyor. Garson "
                                 "sunucusunu başlatın (gerekirse ana kasa programını yeniden başlatın).",
                             "but TCP " + port +
                                 " refuses the connection: the waiter server is not running. Start "
                                 "the waiter server (restart the register program if need be).");
    // The order of the steps matters: while another program holds the port, the waiter server
    // cannot listen on it, so that program is stopped first.
    case ProbeClass::WrongPage:
      return announced + say("ama TCP " + port +
                                 " üzerinde Garson sayfası yerine başka bir cevap geliyor: orada " + port +
                                 " portunu başka bir program tutuyor olabilir. O programı kapatın, sonra "
                                 "Garson sunucusunu yeniden başlatın.",
                             "but TCP " + port +
                                 " answers with something other than the waiter page: another "
                                 "program may hold port " +
                                 port + " there. Stop it, then restart the waiter server.");
    case ProbeClass::Error:
      // Waiting helps only if the host did answer in some way. An Error without an answer leaves
      // the switch and gets the same text as silence.
      if (hostAnswered(outcome))
        return announced +
               say("Garson sunucusu bağlantıyı kabul ediyor ama sayfa gelmiyor: henüz açılıyor ya da "
                   "takılmış. Bir dakika bekleyin ve tanılamayı yeniden çalıştırın; düzelmezse Garson "
                   "sunucusunu yeniden başlatın.",
                   "its waiter server accepts the connection but the page does not come: it is still "
                   "starting or it is hung. Wait a minute and run the diagnosis again; if that does not "
                   "help, restart the waiter server.");
      break;
    // Register is not expected for a page that fails; it is listed beside NoAnswer and takes the
    // general text below.
    case ProbeClass::NoAnswer:
    case ProbeClass::Register:
      break;
  }
  // The space after the full stop is needed in both languages, because firewallAdvice, unlike the
  // other advice helpers, does not begin with one.
  return announced +
         say("ama Garson sunucusu TCP " + port + " üzerinde cevap vermiyor. ",
             "but its waiter server does not answer on TCP " + port + ". ") +
         firewallAdvice(say);
}

// A network wider than the sweep: the part swept, and how the register is found in the rest.
std::string unsweptText(const Finding& f, const Say& say) {
  // Others is read in pairs here: a network, then the part of it that was swept. Whoever fills
  // this finding must keep that order.
  std::string networks;
  for (std::size_t i = 0; i + 1 < f.Others.size(); i += 2) {
    networks += (networks.empty() ? "" : ", ") + f.Others[i] +
                say(" (taranan: yalnızca " + f.Others[i + 1] + ")", " (swept: only " + f.Others[i + 1] + ")");
  }
  const std::string udp = std::to_string(kDiscoveryPort);
  // The three remedies are alternatives: let the offer through, move the register to where the
  // sweep looks, or type its address so that no search is needed.
  return say(
      "Bu bilgisayarın ağı " + networks +
          " kendi /24 parçasından geniş: ağın geri kalanı taranmadı. Ana kasa "
          "oradaysa yalnızca UDP " +
          udp + " duyurusuyla bulunur. Ana kasada Windows güvenlik duvarında UDP " + udp +
          " için gelen bağlantılara izin verin; ya da ana kasaya taranan parçadan sabit bir adres verin "
          "(modemde DHCP rezervasyonu); ya da ana kasanın adresiyle bir kez " +
          quoted(kButtonManual) + " kullanın.",
      "This PC's network " + networks +
          " is wider than its own /24: the rest of it was not swept. A "
          "register there is found only by its offer on UDP " +
          udp + ". On the register, allow inbound UDP " + udp +
          " in Windows' firewall; or give the register a fixed address in the swept part (a DHCP "
          "reservation in the router); or connect once with " +
          quoted(kButtonManual) + " and the register's address.");
}

// Writes one finding as one paragraph. headline is true for the first finding and alone when there
// is no other; headline changes the off-network text and alone the "nothing to do" endings.
// Strings shared by several cases are built before the switch, whatever the code, so they must
// cope with empty fields.
std::string findingText(const Finding& f, bool headline, bool alone, const DiagnosisInput& input, Language language) {
  const Say say{language};
  // "Nothing to do" only when no other finding follows that asks for something.
  const std::pair<std::string, std::string> nothingToDo =
      alone ? std::make_pair(std::string("yapılacak bir şey yok."), std::string("nothing to do."))
            : std::make_pair(std::string("ama aşağıdaki bulgulara bakın."), std::string("but see the findings below."));
  const std::string port = std::to_string(kRegisterHttpPort);
  const std::string udp = std::to_string(kDiscoveryPort);
  // This string may stop after five addresses and a count, but n below counts every host, so the
  // verb forms stay right for a shortened list.
  const std::string hosts = addressList(f.Hosts, language);
  const std::string others = addressList(f.Others, language);
  // Built for every code, including those whose text names no host, such as NothingAlive. The test
  // is needed because front() on an empty vector is undefined.
  const std::string first = f.Hosts.empty() ? std::string() : f.Hosts.front();
  // WrongServer and ServerError print this between brackets, so a finding with either code needs
  // Quoted set, or the brackets come out empty.
  const std::string quotedReason = f.Quoted ? probeReasonText(*f.Quoted, language) : std::string();
  const std::size_t n = f.Hosts.size();
  // Picks the wording where an added s is not enough, such as "that machine" against "one of
  // them", or "budur" against "bunlardan biri".
  const bool one = n == 1;
  // An off-network address may be typed or remembered; this word lets one sentence serve both.
  const std::string which = input.Typed ? say("Yazılan", "The typed") : say("Kayıtlı", "The remembered");
  const std::string button = quoted(kButtonManual);
  switch (f.Code) {
    case VerdictCode::ConnectedByRecord:
      // A typed address was only checked, so the text says what the button would do with it and
      // leaves out the "nothing to do" ending.
      if (input.Typed)
        return say("Yazılan adres " + first + " Garson sayfasını veriyor: " + button + " bu adrese bağlanır ve onu kaydeder.",
                   "The typed address " + first + " answers with the waiter page: " + button +
                       " connects to it and remembers it.");
      // nothingToDo holds the Turkish ending in first and the English one in second. It does not
      // go through say, so each half must stay in the argument of its own language.
      return say("Kayıtlı adres " + first + " Garson sayfasını veriyor: program ona bağlanır, " + nothingToDo.first,
                 "The remembered address " + first + " answers with the waiter page: the program connects to it; "
                     + nothingToDo.second);
    case VerdictCode::FoundByName:
      // The name is read from the search's selected pair, not from the finding. The advice on a
      // fixed address follows because a register that has moved once can move again.
      return say("Ana kasa artık " + first + " adresinde, " + input.Result.Selected.Name +
                     " adıyla bulundu: program bağlanır ve bu adresi kaydeder.",
                 "The register now answers at " + first + ", found by its name " + input.Result.Selected.Name +
                     ": the program connects and remembers it.") +
             dhcpAdvice(say);
    case VerdictCode::FoundBySweep:
      if (f.Others.empty())
        return say("Ağ taraması ana kasayı " + first + " adresinde buldu: program bağlanır ve kaydeder, " + nothingToDo.first,
                   "The sweep found the register at " + first + ": the program connects to it and remembers it; " +
                       nothingToDo.second);
      return say("Ağ taraması ana kasayı " + first + " adresinde buldu: program bağlanır ve kaydeder. Kayıtlı adres " +
                     others + " idi, yani ana kasanın adresi değişmiş.",
                 "The sweep found the register at " + first + ": the program connects to it and remembers it. "
                 "The remembered address was " + others + ", so the register's address changed.") +
             dhcpAdvice(say);
    case VerdictCode::SecondRegister:
      // Others holds the selected register and Hosts the additional ones. Swapping them would tell
      // the technician to stop the server that should keep running.
      return say("Seçilen ana kasanın (" + others + ") yanında başka bir Garson sunucusu da cevap veriyor: " + hosts +
                     ". Eski ana kasa hâlâ açıksa onun Garson sunucusunu kapatın; yoksa garson bilgisayarları bir gün "
                     "yanlış makineye bağlanabilir.",
                 "Besides the selected register (" + others + ") another waiter server answers: " + hosts +
                     ". If an old register still runs, stop its waiter server; otherwise the waiter PCs may one day "
                     "connect to the wrong machine.");
    case VerdictCode::SeveralRegisters:
      // Hosts holds all the candidates with none preferred, so both remedies leave the choice to
      // the technician.
      return say("Birden fazla ana kasa cevap veriyor: " + hosts + ". Program tahmin etmez: doğru adresi bir kez " +
                     button + " ile yazarak bağlanın ya da çalışmaması gereken Garson sunucusunu kapatın.",
                 "Several registers answer: " + hosts + "; the program does not guess: connect once by typing "
                     "the right address with " + button + ", or stop the waiter server that should not run.");
    case VerdictCode::NoPrivateAddress:
      return say("Bu bilgisayarın özel ağ adresi yok (10.x, 172.16-31.x, 192.168.x), bu yüzden hiçbir yer "
                 "aranmadı: kabloyu veya Wi-Fi bağlantısını ve modemin DHCP ayarını kontrol edin.",
                 "This PC has no private IPv4 address (10.x, 172.16-31.x, 192.168.x), so nothing was "
                 "searched: check the cable or the Wi-Fi connection and DHCP, or ask for a private address plan.");
    case VerdictCode::OfferPageFails:
      return offerPageText(f, input, say);
    case VerdictCode::RememberedOffNetwork:
      // Beside what the sweep saw, the address is just an old record: the network around it changed.
      if (!headline)
        return say(which + " adres " + first + " bu bilgisayarın ağlarının (" + others + ") hiçbirinde değil: "
                       "ağ değişmiş (yeni modem veya DHCP ayarı), kayıt eski. Ana kasa yukarıda adı geçen "
                       "makinelerden biri olabilir; bulununca program yeni adresi kaydeder.",
                   which + " address " + first + " is in none of this PC's networks (" + others + "): the "
                       "network changed (a new router or DHCP settings) and the record is old. The register may be "
                       "one of the machines named above; once it is found, the program remembers its new address.");
      // As the headline it has no machines named before it to point to, so the text takes the two
      // PCs to be on separate networks. The variant above says "named above" and makes sense only
      // after another finding.
      return say(which + " adres " + first + " bu bilgisayarın ağlarının (" + others + ") hiçbirinde değil: "
                     "ana kasa başka bir ağa veya VLAN'a taşınmış, arada ikinci bir modem var ya da bu bilgisayar "
                     "başka bir ağa bağlanmış. İki bilgisayarı aynı ağa bağlayın, sonra ana kasanın yeni adresiyle "
                     "bir kez " + button + " kullanın.",
                 which + " address " + first + " is in none of this PC's networks (" + others + "): the register "
                     "moved to another network or VLAN, a second router sits in between (double NAT), or this PC "
                     "moved. Put both on the same network, then connect once with " + button +
                     " and the register's new address.");
    case VerdictCode::RememberedOtherDevice:
      // Worded as a possibility, since the machine there could also be the register with its
      // server stopped. Reading the address on the register itself settles which it is.
      return say("Kayıtlı adreste (" + first + ") bir makine var ama Garson sayfası vermiyor, ağda başka makineler "
                     "de görülüyor: DHCP değişikliğinden veya yeni modemden sonra bu adres artık başka bir cihaza "
                     "(yazıcı, telefon) ait olabilir." + lookUpAddressAdvice(say),
                 "A machine answers at the remembered address " + first + " but gives no waiter page, and other "
                     "machines are seen on the network: after a DHCP change or a new router this address may now "
                     "belong to another device (a printer, a phone)." + lookUpAddressAdvice(say));
    case VerdictCode::TypedNoAnswer:
      // No machine was seen at all, so there is no firewall advice as for a silent port; the
      // address itself is doubted first.
      return say("Yazılan adreste (" + first + ") hiçbir makine cevap vermedi: adres yanlış yazılmış olabilir ya da "
                     "ana kasa kapalı. " + button + " bu adrese bağlanamaz." + lookUpAddressAdvice(say),
                 "No machine answered at the typed address " + first + ": the address may be mistyped, or the "
                     "register is off. " + button + " cannot connect to it." + lookUpAddressAdvice(say));
    case VerdictCode::RegisterElsewhere:
      // The button connects to what is typed, so the address the search found has to be typed in
      // turn, or the manual way left alone.
      return say("Arama ana kasayı başka bir adreste buldu: " + hosts + ". " + button + " ile bu adresi yazın ya da "
                     "bağlanmayı programın kendi aramasına bırakın.",
                 "The search finds the register at another address: " + hosts + ". Type that address with " +
                     button + ", or leave it to the program's own search.");
    case VerdictCode::WrongServer:
      // quotedReason describes the first host only, even when hosts lists several. Freeing the
      // port comes before starting the server, which could not listen on it otherwise.
      return say(hosts + " TCP " + port + " üzerinde başka bir sayfa veriyor (" + quotedReason + "): orada " + port +
                     " portunu başka bir program tutuyor. O programı kapatın veya portunu değiştirin, sonra "
                     "Garson sunucusunu başlatın.",
                 hosts + " answer" + verbS(n) + " on TCP " + port + " with another page (" + quotedReason +
                     "): another program holds port " + port + " there; stop it or give it another port, "
                     "then start the waiter server.");
    case VerdictCode::ServerError:
      // An accepted connection proves that something listens, so the text does not call the server
      // stopped. A hung server and a foreign program can look alike from outside, so the port's
      // owner is checked only if a restart does not help.
      return say(hosts + " TCP " + port + " bağlantısını kabul ediyor ama cevap gelmiyor ya da yarım kalıyor (" +
                     quotedReason + "): oradaki Garson sunucusu takılmış veya aşırı yüklü, ya da portu başka bir "
                     "program tutuyor. Garson sunucusunu yeniden başlatın; düzelmezse " + port +
                     " portunu hangi programın kullandığına bakın.",
                 hosts + " accept" + verbS(n) + " connections on TCP " + port + " but the answer fails (" +
                     quotedReason + "): the waiter server there is hung or overloaded, or another program holds "
                     "the port; restart the waiter server, and if that does not help, check which program uses "
                     "port " + port + ".");
    case VerdictCode::PortClosed:
      // A refusal proves a live machine but not which one. The Turkish text therefore ties the
      // advice to the machine being the register, with "buysa" for one host and "bunlardan
      // biriyse" for several.
      return say(hosts + " ağda var ama TCP " + port + " kapalı (bağlantı reddedildi): orada Garson sunucusu "
                     "çalışmıyor. Ana kasa " + (one ? "buysa" : "bunlardan biriyse") + " Garson sunucusunu başlatın.",
                 hosts + isAre(n) + " on the network but nothing listens on TCP " + port +
                     " (connection refused): start the waiter server on the register.");
    case VerdictCode::PortFiltered:
      // Silence on TCP alone would not show that a machine exists; its answer to address
      // resolution does. The note on old evidence stands right after the diagnosis, and when it is
      // empty a single space still separates the advice.
      return say(hosts + " ağda var (adres çözümlemesine cevap verdi) ama TCP " + port + " sessiz: ya Garson "
                     "sunucusu kapalı ya da bir güvenlik duvarı bağlantıyı engelliyor." + oldEvidenceNote(f, say) +
                     " " + firewallAdvice(say),
                 hosts + isAre(n) + " on the network (answered address resolution) but TCP " + port +
                     " stays silent: the waiter server is stopped or a firewall blocks the connection." +
                     oldEvidenceNote(f, say) + " " + firewallAdvice(say));
    case VerdictCode::ClosedAndFiltered:
      // Others are the refusing hosts and Hosts the silent ones. A refusal shows that no server
      // listens there, while silence may hide a running server behind a firewall, so the silent
      // group is named as the likely register and the firewall advice is meant for it.
      return say("İki grup makine görüldü. " + others + " TCP " + port + " bağlantısını reddediyor: ağda ama "
                     "Garson sunucusu çalıştırmıyor (yazıcı, modem veya başka bir bilgisayar olabilir; ana kasa "
                     "aralarındaysa Garson sunucusunu başlatın). " + hosts + " ağda ama TCP " + port +
                     " sessiz: ana kasa büyük ihtimalle " + (one ? "budur." : "bunlardan biri.") +
                     oldEvidenceNote(f, say) + " " + firewallAdvice(say),
                 "Two groups of machines were seen. " + others + " refuse TCP " + port +
                     ": they are on the network but run no waiter server (a printer, a router, another PC; if "
                     "the register is among them, start its waiter server). " + hosts + isAre(n) +
                     " on the network but TCP " + port + " stays silent: the register is most likely there." +
                     oldEvidenceNote(f, say) + " " + firewallAdvice(say));
    case VerdictCode::ProxyArp:
      return say(hosts + " adres çözümlemesine ağ geçidinin (" + others + ") donanım adresiyle cevap verdi: erişim "
                     "noktası veya modem her adres için kendisi cevap veriyor olabilir (proxy ARP). Bu cevaplar "
                     "orada bir makine olduğunu kanıtlamaz, bu yüzden sayılmadı.",
                 hosts + " answered address resolution with the hardware address of the gateway (" + others +
                     "): the access point or router may answer for every address (proxy ARP). Those answers "
                     "prove no machine is there, so they were not counted.");
    case VerdictCode::DuplicateAddress:
      // Hosts are this PC's own addresses here, not candidates for the register, so the remedy
      // concerns the router and this PC.
      return say("Bu bilgisayarın " + hosts + " adresini ağda başka bir cihaz da kullanıyor (adres çakışması), bu "
                     "yüzden Windows bu adresi kullanmıyor. Modemde bu adresin başka bir cihaza verilmediğinden emin "
                     "olun ya da bu bilgisayarı yeniden başlatıp yeni adres almasını sağlayın.",
                 "Another device on the network holds this PC's address " + hosts + " too (an address conflict), "
                     "so Windows does not use it. Make sure the router gives this address to no other device, or "
                     "restart this PC so that it gets a new address.");
    case VerdictCode::SearchCutShort:
      return cutShortText(input, say);
    case VerdictCode::OnlyGatewayAlive:
      // An answer from the gateway shows that this PC's own connection works, which leaves a
      // register that is off, elsewhere or kept apart. NothingAlive below has no such proof and
      // doubts this PC's network first.
      return say("Ağda yalnızca modem/ağ geçidi (" + others + ") cevap verdi, başka hiçbir makine görünmüyor: ana "
                     "kasa kapalı, başka bir ağda veya VLAN'da, ya da Wi-Fi ağı cihazları birbirinden ayırıyor "
                     "(misafir ağı veya istemci yalıtımı). İki bilgisayarı aynı personel ağına bağlayın veya ana "
                     "kasanın adresiyle bir kez " + button + " kullanın.",
                 "Only the gateway (" + others + ") answered; no other machine is visible: the register is off, "
                     "on another network or VLAN, or the Wi-Fi network keeps its devices apart (a guest network or "
                     "client isolation). Put both PCs on the same staff network, or connect once with " + button + ".");
    case VerdictCode::NothingAlive:
      return say("Bu bilgisayarın ağlarında hiçbir makine cevap vermedi: bu bilgisayar ana kasadan başka bir ağda, "
                 "ya da Wi-Fi ağı cihazları birbirinden ayırıyor (misafir ağı veya istemci yalıtımı). İkisini aynı "
                 "personel ağına bağlayın (misafir Wi-Fi değil).",
                 "No host on this PC's networks answered at all: this PC is on another network than the "
                 "register, or the Wi-Fi network keeps its devices apart (a guest network or client isolation); "
                 "put both on the same staff network (not a guest Wi-Fi).");
    case VerdictCode::ServerStarting:
      // A 503 comes from something that already speaks HTTP, so the port is open and reachable.
      // Waiting is therefore the first step here, where ServerError advises a restart.
      return say(
          hosts + " TCP " + port +
              " üzerinde cevap veriyor ama \"hizmet şu an verilemiyor\" diyor (HTTP 503): "
              "Garson sunucusu henüz açılıyor. Bir dakika bekleyin ve tanılamayı yeniden çalıştırın; birkaç "
              "dakika sonra da böyleyse ana kasa programını yeniden başlatın.",
          hosts + " answer" + verbS(n) + " on TCP " + port + " but say" + verbS(n) +
              " it cannot serve yet "
              "(HTTP 503): the waiter server is still starting. Wait a minute and run the diagnosis again; "
              "if "
              "it still says so after a few minutes, restart the register program.");
    case VerdictCode::NameServiceSilent:
      // Others carries the name that was looked up, not an address; addressList returns a single
      // entry unchanged, so it can be quoted. With LookupUnanswered set, cutShortText leaves out
      // its own hint about a slow lookup, so the two do not overlap.
      return say(
          "Modemin ad hizmeti (DNS) cevap vermiyor: " + quoted(others) +
              " adının sorgusu cevapsız kaldı ve "
              "süresi doldu. İnternet hattı kesikken modemler böyle yapar; program ana kasayı yine de "
              "kayıtlı "
              "adresten, ağ taramasından ve duyurulardan arar. İnternet hattını kontrol edin ve modemi "
              "yeniden "
              "başlatın; ana kasaya sabit IP verin (modemde DHCP rezervasyonu), kayıtlı adres hep geçerli "
              "kalsın.",
          "The router's name service (DNS) does not answer: the lookup of the name " + quoted(others) +
              " got no answer before its time ran out. Routers do this while the internet line is down; the "
              "program still looks for the register at the remembered address, by the sweep and by its "
              "offers. Check the internet line and restart the router; give the register a fixed address (a "
              "DHCP reservation in the router) so that the remembered address stays right.");
    case VerdictCode::NetworkPartUnswept:
      return unsweptText(f, say);
    case VerdictCode::OffersMissing:
      // The register can be reached today, so the text explains the later cost: without the offer
      // its name stays unknown, and the name is what finds it after a move. The page already comes
      // through over TCP, so only the UDP port is named.
      return say(
          first + " Garson sayfasını veriyor ama UDP " + udp +
              " duyurusu ondan gelmedi: program ana kasanın "
              "adını bu yolla hiç öğrenemez, ve adresi değişince onu adıyla bulamaz. Ana kasada Windows "
              "güvenlik duvarında (ve varsa antivirüs programının güvenlik duvarında) UDP " +
              udp + " için gelen bağlantılara izin verin.",
          first + " answers with the waiter page but sent no offer on UDP " + udp +
              ": the program never "
              "learns the register's name this way, so after an address change it cannot find it by name. "
              "On the register, allow inbound UDP " +
              udp +
              " in Windows' firewall (and in any antivirus "
              "firewall).");
    case VerdictCode::NameTwin:
      // Hosts are the other machines with the name and Others is the register itself. The name
      // comes from RememberedName, which is empty for a typed address, so this text fits only a
      // search that started from the record.
      return say("Ana kasanın adı (" + quoted(input.RememberedName) + ") başka " +
                     (one ? "bir makineden" : "makinelerden") + " de duyuruluyor: " + hosts + ". Ana kasa (" +
                     others +
                     ") kapanırsa program o makineye "
                     "bağlanır. O makine yedek veya deneme bilgisayarıysa adını değiştirin ya da onun Garson "
                     "sunucusunu durdurun.",
                 "The register's name (" + quoted(input.RememberedName) + ") is also announced by " + hosts +
                     ". Should the register (" + others + ") stop, the program connects to " +
                     (one ? "that machine" : "one of them") +
                     ". If it is a backup or test PC, rename it or stop its "
                     "waiter server.");
    case VerdictCode::OneMachineTwoAddresses:
      // Others holds the address to keep. If the search selected none, Selected.IP is empty and
      // the technician has to type that address once; otherwise the program connects to it by
      // itself. Both variants run into the same closing words on the fixed address, so their
      // endings must fit that text.
      return say(
          hosts +
              " tek bir makine: ana kasa iki ağ bağdaştırıcısıyla iki adreste cevap veriyor, ikinci bir "
              "ana kasa yok. Kalacak adres " +
              others + " (bu bilgisayarın ağındaki). " +
              (input.Result.Selected.IP.empty() ? "Bu adresi bir kez " + button + " ile yazın, sonra "
                                                : "Program ona bağlanır; ") +
              "ana kasaya bu adreste sabit IP verin (modemde DHCP rezervasyonu).",
          hosts +
              " are one machine: the register answers at two addresses through two network adapters; "
              "there is no second register. The address to keep is " +
              others + " (on this PC's network). " +
              (input.Result.Selected.IP.empty() ? "Type it once with " + button + ", then give"
                                                : "The program connects to it; give") +
              " the register a fixed address there (a DHCP reservation in the router).");
  }
  // Every case returns, so only a value without a case, such as one made by a cast, gets here and
  // yields an empty paragraph.
  return {};
}
}  // namespace

// The strings depend neither on the language nor on the enumerators' numbers, so a reordered enum
// still reports the same codes. They are literals, so the caller may keep the pointer and must not
// free it. A new VerdictCode needs a case here and in findingText, and kLastVerdictCode must name
// the last one.
const char* verdictName(VerdictCode code) {
  switch (code) {
    case VerdictCode::ConnectedByRecord: return "connected-by-record";
    case VerdictCode::FoundByName: return "found-by-name";
    case VerdictCode::FoundBySweep: return "found-by-sweep";
    case VerdictCode::SecondRegister: return "second-register";
    case VerdictCode::SeveralRegisters: return "several-registers";
    case VerdictCode::NoPrivateAddress: return "no-private-address";
    case VerdictCode::OfferPageFails: return "offer-page-fails";
    case VerdictCode::RememberedOffNetwork: return "remembered-off-network";
    case VerdictCode::RememberedOtherDevice: return "remembered-other-device";
    case VerdictCode::TypedNoAnswer: return "typed-no-answer";
    case VerdictCode::RegisterElsewhere: return "register-elsewhere";
    case VerdictCode::WrongServer: return "wrong-server";
    case VerdictCode::ServerError: return "server-error";
    case VerdictCode::PortClosed: return "port-closed";
    case VerdictCode::PortFiltered: return "port-filtered";
    case VerdictCode::ClosedAndFiltered: return "closed-and-filtered";
    case VerdictCode::ProxyArp: return "proxy-arp";
    case VerdictCode::DuplicateAddress: return "duplicate-address";
    case VerdictCode::SearchCutShort: return "search-cut-short";
    case VerdictCode::OnlyGatewayAlive: return "only-gateway-alive";
    case VerdictCode::NothingAlive: return "nothing-alive";
    case VerdictCode::ServerStarting:
      return "server-starting";
    case VerdictCode::NameServiceSilent:
      return "name-service-silent";
    case VerdictCode::NetworkPartUnswept:
      return "network-part-unswept";
    case VerdictCode::OffersMissing:
      return "offers-missing";
    case VerdictCode::NameTwin:
      return "name-twin";
    case VerdictCode::OneMachineTwoAddresses:
      return "one-machine-two-addresses";
  }
  // Without a default label above, a compiler that checks switches over enums can still warn when
  // an enumerator has no case.
  return "unknown";
}

// The texts keep the verdict's order, so entry i belongs to Findings[i]. The sentences rely on
// this order: some speak of machines "named above" or of "the findings below".
std::vector<std::string> verdictTexts(const Verdict& verdict, const DiagnosisInput& input, Language language) {
  std::vector<std::string> texts;
  // A single finding is both headline and alone. With two, the first is the headline but not
  // alone, and the second is neither.
  for (std::size_t i = 0; i < verdict.Findings.size(); ++i)
    texts.push_back(findingText(verdict.Findings[i], i == 0, verdict.Findings.size() == 1, input, language));
  return texts;
}

std::string verdictText(const Verdict& verdict, const DiagnosisInput& input, Language language) {
  std::string text;
  // The blank line goes before each paragraph once there is text, so nothing trails after the last
  // one, and an empty verdict gives an empty string.
  for (const auto& paragraph : verdictTexts(verdict, input, language)) text += (text.empty() ? "" : "\n\n") + paragraph;
  return text;
}

// Joins the entries for a sentence and shows at most kListedAddresses of them: three give "a, b
// and c", seven give "a, b, c, d, e and 2 more", none gives an empty string. The entries need not
// be bare addresses; offerTexts passes longer ones.
std::string addressList(const std::vector<std::string>& addresses, Language language) {
  const std::string andWord = language == Language::Turkish ? " ve " : " and ";
  const std::string more = language == Language::Turkish ? " tane daha" : " more";
  const std::size_t shown = std::min(addresses.size(), kListedAddresses);
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    // "and" stands before the last entry only if the list is complete. In a shortened list it is
    // kept for the count at the end, so it does not appear twice.
    if (i > 0) text += (i + 1 == shown && shown == addresses.size()) ? andWord : ", ";
    text += addresses[i];
  }
  if (shown < addresses.size()) text += andWord + std::to_string(addresses.size() - shown) + more;
  return text;
}

std::string secondsText(long long ms, Language language) {
  // Adding 50 before the integer division rounds to the nearest tenth: 2449 ms gives 24 tenths and
  // 2450 ms gives 25.
  const long long tenths = (ms + 50) / 100;
  const std::string whole = std::to_string(tenths / 10);
  const std::string tenth = std::to_string(tenths % 10);
  // Turkish writes the decimal mark as a comma, so 25 tenths read "2,5 sn" in Turkish and "2.5 s"
  // in English.
  return language == Language::Turkish ? whole + "," + tenth + " sn" : whole + "." + tenth + " s";
}

// Adds only the outer quotes; quotes inside the text are left as they are, so the result is meant
// for reading, not for parsing.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string registerText(const Pair& pair, Language language) {
  const Say say{language};
  // Tested first, because an empty pair would otherwise read "no address" instead of "none".
  if (pair.IP.empty() && pair.Name.empty()) return say("yok", "none");
  const std::string ip = pair.IP.empty() ? say("adres yok", "no address") : pair.IP;
  // A name without an address is still shown: with the name KASA the English text is "no address
  // (KASA)".
  return pair.Name.empty() ? ip : ip + " (" + pair.Name + ")";
}
