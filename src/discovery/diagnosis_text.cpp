// The verdicts' sentences, Turkish for the restaurant's technician and English for support, side by
// side so that both always say the same. Port numbers come from their constants.
#include <algorithm>

#include "discovery/diagnosis.h"
#include "discovery/offer.h"
#include "texts/texts.h"

namespace {
// Turns a finished diagnosis into one paragraph of advice. verdictText compares the verdict's code
// with the known ones in turn and builds the matching text from the verdict's addresses and
// reason, while the search input adds names and timings. Say takes the Turkish sentence first and
// the English one second; both are put together before the call, so whatever either of them reads
// must be valid in both languages. Address lists go through addressList, which spells out at most
// this many and counts the rest. The firewall advice and the note on old evidence are shared by
// several verdicts.
constexpr std::size_t kListedAddresses = 5;

std::string list(const std::vector<std::string>& items, Language language) { return addressList(items, language); }

// "is"/"are" and the English plural -s; Turkish needs neither.
std::string isAre(std::size_t count) { return count == 1 ? " is" : " are"; }
std::string verbS(std::size_t count) { return count == 1 ? "s" : ""; }

// Rounds to the nearest tenth in whole numbers: 1949 ms gives 19 tenths and "1.9 s", 1950 ms gives
// 20 and "2.0 s". Durations are expected to be zero or more.
std::string seconds(long long ms) {
  const long long tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// The firewall advice has two sides: Windows drops connections to a port nobody listens on just as it
// drops them to a blocked one, so the waiter server is checked on the register itself first.
std::string firewallAdvice(const Say& say) {
  const std::string port = std::to_string(kRegisterHttpPort);
  const std::string udp = std::to_string(kDiscoveryPort);
  // The loopback address keeps this test inside the register, so a page that fails to open there
  // points at the server and not at the network between the two PCs.
  const std::string local = "http://127.0.0.1:" + port + "/pc";
  return say("Önce ana kasanın kendisinde " + local + " adresini açın: açılmıyorsa Garson sunucusu kapalıdır, "
             "onu başlatın. Açılıyorsa ana kasada Windows güvenlik duvarında ve varsa antivirüs "
             "programının güvenlik duvarında TCP " + port + " (ve UDP " + udp + ") için gelen bağlantıya "
             "izin verin ve ağ profilinin \"Ortak\" değil \"Özel\" olduğunu kontrol edin.",
             "First open " + local + " on the register itself: if it does not open, the waiter server is "
             "stopped; start it. If it opens, allow inbound TCP " + port + " (and UDP " + udp + ") in "
             "Windows' firewall and in any antivirus firewall on the register, and check that its network "
             "profile is \"Özel\" (private), not \"Ortak\" (public).");
}

std::string oldEvidenceNote(const Verdict& v, const Say& say) {
  // Empty unless the evidence may be stale, so callers can append the result without a check. The
  // note brings its own leading space and follows a finished sentence directly.
  if (!v.OldEvidence) return {};
  return say(" (Bu kanıt sistemin adres tablosundan geliyor ve bir dakikaya kadar eski olabilir: makine "
             "az önce kapatıldıysa da böyle görünür.)",
             " (This evidence comes from the system's neighbour table and may be up to a minute old: a "
             "machine switched off a moment ago looks the same.)");
}

// Reports how far the search got and where its time went, then adds advice for each likely cause
// of the delay. The two causes are tested separately, so both, one or neither may appear.
std::string cutShortText(const DiagnosisInput& input, const Say& say) {
  const auto& p = input.Progress;
  const std::string probed = std::to_string(p.Probed) + "/" + std::to_string(p.Targets);
  std::string text = say("Arama yarıda kaldı: " + probed + " adres denendi, " + std::to_string(p.Cancelled) +
                             " deneme süre bittiği için kesildi. Adımların süresi: kayıtlı adres " +
                             seconds(p.RememberedMs) + ", makine adı " + seconds(p.NameMs) + ", ağ taraması " +
                             seconds(p.SweepMs) + ". Bu, boş ağ demek değildir.",
                         "The search was cut short: " + probed + " addresses probed, " +
                             std::to_string(p.Cancelled) + " probes cancelled by the deadline. Each step took: "
                             "remembered address " + seconds(p.RememberedMs) + ", machine name " +
                             seconds(p.NameMs) + ", sweep " + seconds(p.SweepMs) +
                             ". This does not mean the network is empty.");
  // Compares the raw milliseconds, not the rounded text: 1960 ms is shown as "2.0 s" above but
  // does not bring this advice.
  if (p.NameMs >= 2000)
    text += say(" Makine adının sorgusu uzun sürdü: DNS ayarındaki yavaş veya ulaşılamayan ad sunucusunu "
                "kaldırın.",
                " The machine name's lookup was slow: remove the slow or unreachable name server from the "
                "DNS settings.");
  if (p.Adapters > 1)
    text += say(" Bu bilgisayarın " + std::to_string(p.Adapters) + " ağ bağdaştırıcısı taranıyor: "
                "gereksiz olanı (VPN, sanal bağdaştırıcı, ikinci ağ kartı) devre dışı bırakın.",
                " This PC sweeps " + std::to_string(p.Adapters) + " adapters: disable the one not needed "
                "(VPN, virtual adapter, second network card).");
  // Added last and unconditionally, because "then" has to follow whichever advice came before it.
  text += say(" Sonra tanılamayı yeniden çalıştırın.", " Then run the diagnosis again.");
  return text;
}
}  // namespace

// Joins addresses in the order given. Two give "a and b", five give "a, b, c, d and e", seven give
// "a, b, c, d, e and 2 more"; an empty list gives an empty text.
std::string addressList(const std::vector<std::string>& addresses, Language language) {
  const std::string andWord = language == Language::Turkish ? " ve " : " and ";
  const std::string more = language == Language::Turkish ? " tane daha" : " more";
  const std::size_t shown = std::min(addresses.size(), kListedAddresses);
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    // The joining word stands before the last address only when the list is complete. In a
    // shortened list it is saved for the count, otherwise the text would read "d and e and 2
    // more".
    if (i > 0) text += (i + 1 == shown && shown == addresses.size()) ? andWord : ", ";
    text += addresses[i];
  }
  // The condition also keeps the unsigned subtraction above zero, so the count is at least 1 here.
  if (shown < addresses.size()) text += andWord + std::to_string(addresses.size() - shown) + more;
  return text;
}

// The codes are plain text compared one after another, so a code spelled differently where the
// verdict is made would match no branch and end in the last sentence. The meaning of Hosts and
// Others depends on the code; check the branch before reusing either.
std::string verdictText(const Verdict& v, const DiagnosisInput& input, Language language) {
  const Say say{language};
  const std::string port = std::to_string(kRegisterHttpPort);
  const std::string hosts = list(v.Hosts, language);
  // front() on an empty vector is undefined, and this line runs for every verdict, including those
  // that name no host.
  const std::string first = v.Hosts.empty() ? std::string() : v.Hosts.front();
  // Sets the English verb forms only; the Turkish sentences read the same for one host or several.
  const std::size_t n = v.Hosts.size();
  // Tells the user which address is meant: the one just typed or the one stored earlier. It opens
  // the sentence in both languages, hence the capital letters.
  const std::string which = input.Typed ? say("Yazılan", "The typed") : say("Kayıtlı", "The remembered");
  if (v.Code == "connected-by-record")
    return say(which + " ana kasa " + first + " Garson sayfasını veriyor: program ona bağlanır, yapılacak bir şey yok.",
               which + " register " + first + " answers its waiter page: the program connects to it; nothing to do.");
  // The address comes from the verdict but the name from the search result, so the two must
  // describe the same register.
  if (v.Code == "found-by-name")
    return say("Ana kasa artık " + first + " adresinde, " + input.Result.Selected.Name +
                   " adıyla bulundu: program bağlanır ve bu adresi kaydeder. Ana kasaya sabit IP verin "
                   "(modemde DHCP rezervasyonu), hep aynı adreste kalsın.",
               "The register now answers at " + first + ", found by its name " + input.Result.Selected.Name +
                   ": the program connects and remembers it; give the register a fixed address (DHCP "
                   "reservation) so it stays there.");
  if (v.Code == "found-by-sweep")
    return say("Ağ taraması ana kasayı " + first + " adresinde buldu: program bağlanır ve kaydeder, yapılacak bir şey yok.",
               "The sweep found the register at " + first + ": the program connects to it and remembers it; nothing to do.");
  // Lists the candidates instead of picking one, and quotes the button's label from its constant
  // so that the advice matches the constant's wording.
  if (v.Code == "several-registers")
    return say("Birden fazla ana kasa cevap veriyor: " + hosts + ". Program tahmin etmez: doğru adresi bir kez " +
                   quoted(kButtonManual) + " ile yazarak bağlanın ya da çalışmaması gereken Garson sunucusunu kapatın.",
               "Several registers answer: " + hosts + "; the program does not guess: connect once by typing "
                   "the right address with " + quoted(kButtonManual) + ", or stop the waiter server that should not run.");
  if (v.Code == "no-private-address")
    return say("Bu bilgisayarın özel ağ adresi yok (10.x, 172.16-31.x, 192.168.x), bu yüzden hiçbir yer "
               "aranmadı: kabloyu veya Wi-Fi bağlantısını ve modemin DHCP'sini kontrol edin.",
               "This PC has no private IPv4 address (10.x, 172.16-31.x, 192.168.x), so nothing was "
               "searched: check the cable or the Wi-Fi connection and DHCP, or ask for a private address plan.");
  // The announcement shows that the register program runs, so the text blames the waiter server
  // first and gives the firewall check afterwards.
  if (v.Code == "offer-page-fails")
    return say(hosts + " kendini ana kasa olarak duyuruyor ama Garson sayfası açılmıyor: ana kasa programı "
                   "çalışıyor, Garson sunucusu TCP " + port + " üzerinde cevap vermiyor. Garson sunucusunu "
                   "yeniden başlatın. " + firewallAdvice(say),
               hosts + " announce" + verbS(n) + " a register over UDP but the waiter page fails: the register "
                   "program runs but its waiter server does not answer on TCP " + port +
                   "; restart the waiter server. " + firewallAdvice(say));
  // Others holds this PC's own networks here, not machines; they are shown beside the address so
  // that the mismatch can be seen.
  if (v.Code == "remembered-off-network")
    return say(which + " ana kasa adresi " + first + " bu bilgisayarın ağlarının (" + list(v.Others, language) +
                   ") hiçbirinde değil: ana kasa başka bir ağa veya VLAN'a taşınmış, arada ikinci bir modem "
                   "var ya da bu bilgisayar başka ağa bağlanmış. İki bilgisayarı aynı ağa bağlayın, sonra "
                   "ana kasanın yeni adresiyle bir kez " + quoted(kButtonManual) + " kullanın.",
               which + " register address " + first + " is in none of this PC's networks (" +
                   list(v.Others, language) + "): the register moved to another network or VLAN, a second "
                   "router sits in between (double NAT), or this PC moved. Put both on the same network, "
                   "then connect once with " + quoted(kButtonManual) + " and the register's new address.");
  // Reason is inserted as it stands in both languages, so its wording is not translated here.
  if (v.Code == "wrong-server")
    return say(hosts + " TCP " + port + " üzerinde başka bir sayfa veriyor (" + v.Reason + "): orada " + port +
                   " portunu başka bir program tutuyor. O programı kapatın veya portunu değiştirin, sonra "
                   "Garson sunucusunu başlatın.",
               hosts + " answer" + verbS(n) + " on TCP " + port + " with another page (" + v.Reason +
                   "): another program holds port " + port + " there; stop it or give it another port, "
                   "then start the waiter server.");
  if (v.Code == "server-error")
    return say(hosts + " TCP " + port + " bağlantısını kabul ediyor ama cevap yarım kalıyor (" + v.Reason +
                   "): oradaki Garson sunucusu takılmış veya aşırı yüklü. Garson sunucusunu yeniden başlatın.",
               hosts + " accept" + verbS(n) + " connections on TCP " + port + " but the answer fails (" +
                   v.Reason + "): the waiter server there is hung or overloaded, or another program holds "
                   "the port; restart the waiter server.");
  // A refused connection is an answer from the machine itself, so this text goes straight to
  // starting the server and leaves out the firewall advice.
  if (v.Code == "port-closed")
    return say(hosts + " ağda var ama TCP " + port + " kapalı (bağlantı reddedildi): orada Garson sunucusu "
                   "çalışmıyor. Ana kasa buysa Garson sunucusunu başlatın.",
               hosts + isAre(n) + " on the network but nothing listens on TCP " + port +
                   " (connection refused): start the waiter server on the register.");
  // Silence, unlike a refusal, cannot tell a stopped server from a blocked port. Both causes are
  // named, and the firewall advice then gives the test that separates them. The old evidence note
  // goes in between, right after the claim it weakens.
  if (v.Code == "port-filtered")
    return say(hosts + " ağda var (adres çözümlemesine cevap verdi) ama TCP " + port + " sessiz: ya Garson "
                   "sunucusu kapalı ya da güvenlik duvarı bağlantıyı düşürüyor." + oldEvidenceNote(v, say) +
                   " " + firewallAdvice(say),
               hosts + isAre(n) + " on the network (answered address resolution) but TCP " + port +
                   " stays silent: the waiter server is stopped or a firewall drops the connection." +
                   oldEvidenceNote(v, say) + " " + firewallAdvice(say));
  // Here Others holds the machines that refuse the connection and Hosts the silent ones. Swapping
  // them would send the technician to the wrong group, since the register is said to be most
  // likely among the silent machines.
  if (v.Code == "closed-and-filtered")
    return say("İki grup makine görüldü. " + list(v.Others, language) + " TCP " + port + " bağlantısını "
                   "reddediyor: bunlar ağda ama Garson sunucusu çalıştırmıyor (yazıcı, modem, başka bilgisayar "
                   "olabilir; ana kasa aralarındaysa Garson sunucusunu başlatın). " + hosts + " ağda ama TCP " +
                   port + " sessiz: ana kasa büyük ihtimalle bunlardan biri." + oldEvidenceNote(v, say) + " " +
                   firewallAdvice(say),
               "Two groups of machines were seen. " + list(v.Others, language) + " refuse TCP " + port +
                   ": they are on the network but run no waiter server (a printer, a router, another PC; if "
                   "the register is among them, start its waiter server). " + hosts + isAre(n) +
                   " on the network but TCP " + port + " stays silent: the register is most likely there." +
                   oldEvidenceNote(v, say) + " " + firewallAdvice(say));
  // The one verdict told from the search's progress figures and not from Hosts or Others.
  if (v.Code == "search-cut-short") return cutShortText(input, say);
  // Others holds the gateway here. Its answer shows that this PC's own link works, so the advice
  // turns to the register, the network layout and Wi-Fi isolation.
  if (v.Code == "only-gateway-alive")
    return say("Ağda yalnızca modem/ağ geçidi (" + list(v.Others, language) + ") cevap verdi, başka hiçbir "
               "makine görünmüyor: ana kasa kapalı, başka bir ağda veya VLAN'da, ya da Wi-Fi kullanıcılarını "
               "birbirinden ayırıyor (misafir Wi-Fi). İki bilgisayarı aynı personel ağına bağlayın veya ana "
               "kasanın adresiyle bir kez " + quoted(kButtonManual) + " kullanın.",
               "Only the gateway (" + list(v.Others, language) + ") answered; no other machine is visible: "
               "the register is off, on another network or VLAN, or the Wi-Fi isolates its clients (guest "
               "Wi-Fi). Put both PCs on the same staff network, or connect once with " +
               quoted(kButtonManual) + ".");
  // Reached when no code above matched, whatever the code was. A new verdict therefore needs its
  // own branch above, or the user is told that no machine answered.
  return say("Bu bilgisayarın ağlarında hiçbir makine cevap vermedi: bu bilgisayar ana kasadan başka bir "
             "ağda, ya da Wi-Fi kullanıcılarını birbirinden ayırıyor. İkisini aynı personel ağına bağlayın "
             "(misafir Wi-Fi değil).",
             "No host on this PC's networks answered at all: this PC is on another network than the "
             "register, or the Wi-Fi keeps its clients apart; put both on the same staff network (not a "
             "guest Wi-Fi).");
}
