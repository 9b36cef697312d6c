// The commands' stderr sentences, both languages side by side.
#include "command_texts.h"

#include "discovery/probe_class.h"

std::string usageText(const Say& say) {
  return say(
      "kullanım: ekdiag probe ADRES [--port N] | targets | find [--name AD] [--ip ADRES] | record |\n"
      "         doctor [--json] [--pause] [--ip ADRES] | pair ADRES   (her komutta: [--lang tr|en])",
      "usage: ekdiag probe ADDRESS [--port N] | targets | find [--name NAME] [--ip ADDRESS] | record |\n"
      "       doctor [--json] [--pause] [--ip ADDRESS] | pair ADDRESS   (every command: [--lang tr|en])");
}

std::string noCommandText(const Say& say) {
  return say("ekdiag bir komut bekliyor.", "ekdiag needs a command.");
}

std::string unknownCommandText(const std::string& command, const Say& say) {
  return say("Bilinmeyen komut: ", "Unknown command: ") + command;
}

// The command stands at a different place in each language, so it is joined inside both texts; the
// option ends both and is appended once. For `find` and "--x" the English is "Unknown option for
// find: --x".
std::string unknownOptionText(const std::string& command, const std::string& option, const Say& say) {
  return say(command + " için bilinmeyen seçenek: ", "Unknown option for " + command + ": ") + option;
}

// The option opens the sentence in both languages, so only the rest is chosen by language, and
// each text must keep its leading space.
std::string needsValueText(const std::string& option, const Say& say) {
  return option + say(" bir değer bekliyor.", " needs a value.");
}

std::string languageValueText(const Say& say) {
  return say("--lang tr veya en alır.", "--lang takes tr or en.");
}

std::string takesNoArgumentsText(const std::string& command, const Say& say) {
  return command + say(" başka bir şey almaz.", " takes no arguments.");
}

// `probe` gives this for a second address, `pair` for any count but one, none included.
std::string takesOneAddressText(const std::string& command, const Say& say) {
  return command + say(" tek bir adres alır.", " takes one address.");
}

std::string needsAddressText(const std::string& command, const Say& say) {
  return command + say(" bir adres bekliyor.", " needs an address.");
}

// States the range parsePort accepts, so the two change together. A --port with no value after it
// gets this sentence too.
std::string portRangeText(const Say& say) {
  return say("--port 1 ile 65535 arasında bir sayı bekliyor.", "--port needs a number from 1 to 65535.");
}

std::string typedAddressFormText(const Say& say) {
  return say("--ip, 192.168.1.102 gibi özel bir IPv4 adresi bekliyor.",
             "--ip needs a private IPv4 address such as 192.168.1.102.");
}

// `message` is appended as the search returned it; only the words before it follow `say`.
std::string notSelectedText(const std::string& message, const Say& say) {
  return say("Ana kasa seçilmedi: ", "No main register selected: ") + message;
}

std::string notConfirmedText(const std::string& address, int port, const ProbeOutcome& outcome,
                             const Say& say) {
  return address + ":" + std::to_string(port) +
         say(" ana kasa olarak doğrulanmadı: ", " is not confirmed as the main register: ") +
         probeReasonText(outcome, say.Lang) + ".";
}

// `outcome` is read only for CheckFailed. With NotPrivate no probe has run and runPair passes an
// empty one; with NotSaved the probe succeeded, so it holds no reason to print.
std::string notPairedText(const std::string& address, PairRefusal refusal, const ProbeOutcome& outcome,
                          const Say& say) {
  std::string why;
  // Each refusal needs its case: without one `why` stays empty and the sentence ends in ": .".
  switch (refusal) {
    case PairRefusal::NotPrivate:
      why = say("özel adres değil", "not a private address");
      break;
    case PairRefusal::CheckFailed:
      why = probeReasonText(outcome, say.Lang);
      break;
    case PairRefusal::NotSaved:
      why = say("eşleşme kaydı yazılamadı", "pairing record not written");
      break;
  }
  return address + say(" ana kasa olarak eşleştirilmedi: ", " is not paired as the main register: ") + why +
         ".";
}
