// The probe failure table: one row per failure code, read by every judgement of a probe's outcome.
#include "discovery/probe_class.h"

#include <array>
#include <cstddef>

namespace {
// Whether a failure came before any byte of a response. A reset while receiving is counted as before:
// the connection was lost, not answered with something else.
enum class Before { Yes, No, OnReset };

// One row holds what the judgements below need to know about a failure code, so a new code is
// classified by adding its row and not by editing each function. A passed outcome never reaches
// the lookup: the functions test Ok or the code None before they call rowOf.
struct FailureRow {
  ProbeFailure Failure;
  ProbeClass Class;
  bool Answered;  // the host accepted or refused the connection
  // OnReset leaves the decision to the outcome's Receive value, which failedBeforeResponse looks
  // at; the code alone cannot settle it.
  Before BeforeResponse;
  // The rows for BadResponse, ReceiveFailed and HttpStatus end in a space because probeReason
  // joins the detail straight onto them.
  const char* English;  // probeReason's words; details are added where the row says so
  const char* Turkish;
};

// In the enum's order, so that a row is found by its code; the static_assert below keeps them paired.
constexpr FailureRow kRows[] = {
    {ProbeFailure::None, ProbeClass::Register, true, Before::No, "ok", "Garson sayfası açılıyor"},
    {ProbeFailure::NotProbed, ProbeClass::Error, false, Before::No, "not probed", "denenmedi"},
    {ProbeFailure::NotPrivate, ProbeClass::Error, false, Before::No, "not a private address", "özel adres değil"},
    {ProbeFailure::BadPort, ProbeClass::Error, false, Before::No, "bad port", "geçersiz port"},
    {ProbeFailure::Cancelled, ProbeClass::Error, false, Before::No, "cancelled", "süre bittiği için kesildi"},
    {ProbeFailure::Refused, ProbeClass::Refused, true, Before::Yes, "connection refused", "bağlantı reddedildi"},
    // On a LAN "unreachable" means that nobody answered the address resolution: as silent as a timeout.
    {ProbeFailure::ConnectTimedOut, ProbeClass::NoAnswer, false, Before::Yes, "connect timed out",
     "bağlantıya cevap gelmedi"},
    {ProbeFailure::Unreachable, ProbeClass::NoAnswer, false, Before::Yes, "host unreachable", "makineye ulaşılamıyor"},
    {ProbeFailure::ConnectFailed, ProbeClass::Error, false, Before::Yes, "connect failed", "bağlantı kurulamadı"},
    {ProbeFailure::RequestNotSent, ProbeClass::Error, true, Before::Yes, "request not sent", "istek gönderilemedi"},
    {ProbeFailure::NoHeadersInTime, ProbeClass::Error, true, Before::Yes, "no response headers in time",
     "bağlantı kabul edildi ama cevap zamanında gelmedi"},
    {ProbeFailure::ClosedBeforeHeaders, ProbeClass::Error, true, Before::Yes, "connection closed before headers",
     "bağlantı cevap gelmeden kapandı"},
    {ProbeFailure::BadResponse, ProbeClass::WrongPage, true, Before::No, "bad response: ", "HTTP olmayan cevap"},
    {ProbeFailure::ReceiveFailed, ProbeClass::Error, true, Before::OnReset, "receive failed: ",
     "cevap okunurken bağlantı koptu"},
    {ProbeFailure::HttpStatus, ProbeClass::WrongPage, true, Before::No, "status ", "HTTP durum kodu "},
    {ProbeFailure::BodyTooSlow, ProbeClass::Error, true, Before::No, "body too slow", "sayfa çok yavaş geldi"},
    {ProbeFailure::BodyCutShort, ProbeClass::Error, true, Before::No, "body cut short", "sayfa yarım geldi"},
    {ProbeFailure::MarkersMissing, ProbeClass::WrongPage, true, Before::No, "markers missing",
     "Garson sayfası değil (başlık ve bildirim yok)"},
    {ProbeFailure::TitleMarkerMissing, ProbeClass::WrongPage, true, Before::No, "title marker missing",
     "Garson sayfası değil (başlık yok)"},
    {ProbeFailure::ManifestMarkerMissing, ProbeClass::WrongPage, true, Before::No, "manifest marker missing",
     "Garson sayfası değil (bildirim yok)"},
};

// Evaluated at compile time. The loop catches a swapped or misplaced row, but a missing last row
// would pass it, so the count is compared as well.
constexpr bool rowsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].Failure) != i) return false;
  }
  // The enum counts from 0, so its last code, 19, calls for 20 rows. A code appended after
  // ManifestMarkerMissing has to take its place here, or the count no longer covers the whole
  // enum.
  return std::size(kRows) == static_cast<std::size_t>(ProbeFailure::ManifestMarkerMissing) + 1;
}
static_assert(rowsInEnumOrder(), "one row per ProbeFailure, in the enum's order");

// Indexes without a bounds check; the static_assert above is what makes the code a valid position
// in the table.
const FailureRow& rowOf(const ProbeOutcome& outcome) { return kRows[static_cast<std::size_t>(outcome.Failure)]; }
}  // namespace

ProbeClass probeClassOf(const ProbeOutcome& outcome) {
  if (outcome.Ok) return ProbeClass::Register;
  // A failed outcome without a code says nothing about the host.
  if (outcome.Failure == ProbeFailure::None) return ProbeClass::Error;
  return rowOf(outcome).Class;
}

bool hostAnswered(const ProbeOutcome& outcome) {
  if (outcome.Ok) return true;
  return outcome.Failure != ProbeFailure::None && rowOf(outcome).Answered;
}

// False does not mean that a response came: Cancelled, BadPort and NotPrivate give false too.
// OfferGate::failed stops probing a sender on false, so changing a row's Before value changes
// which senders get another try.
bool failedBeforeResponse(const ProbeOutcome& outcome) {
  if (outcome.Ok) return false;
  switch (rowOf(outcome).BeforeResponse) {
    case Before::Yes:
      return true;
    case Before::OnReset:
      // A reset in the middle of the body counts as well, since ReceiveFailed does not record how
      // much had been read. Any other receive error gives false.
      return outcome.Receive == NetStatus::Reset;
    case Before::No:
      break;
  }
  return false;
}

// Refused ranks 2, ConnectTimedOut 1 and NotProbed 0, so a refusal outranks a timeout at the same
// address.
int probeRank(const ProbeOutcome& outcome) {
  if (outcome.Ok) return 3;
  if (hostAnswered(outcome)) return 2;
  return outcome.Failure == ProbeFailure::NotProbed ? 0 : 1;
}

// HttpStatus with Status 404 gives "status 404".
std::string probeReason(const ProbeOutcome& outcome) {
  // A failed outcome that carries no code would otherwise read the None row and be reported as
  // "ok".
  if (outcome.Failure == ProbeFailure::None) return outcome.Ok ? "ok" : "failed";
  const std::string words = rowOf(outcome).English;
  switch (outcome.Failure) {
    case ProbeFailure::BadResponse:
      return words + httpErrorText(outcome.Response);
    case ProbeFailure::ReceiveFailed:
      return words + netStatusText(outcome.Receive);
    case ProbeFailure::HttpStatus:
      return words + std::to_string(outcome.Status);
    default:
      return words;
  }
}

// In Turkish only the status number is appended; the details of BadResponse and ReceiveFailed
// appear in the English words alone.
std::string probeReasonText(const ProbeOutcome& outcome, Language language) {
  if (language == Language::English) return probeReason(outcome);
  if (outcome.Failure == ProbeFailure::None) return outcome.Ok ? kRows[0].Turkish : "başarısız";
  const std::string words = rowOf(outcome).Turkish;
  return outcome.Failure == ProbeFailure::HttpStatus ? words + std::to_string(outcome.Status) : words;
}

// There is no default label, so a compiler that checks enum switches can point out a class added
// without a case; until then it would come out as "error".
const char* probeClassName(ProbeClass probeClass) {
  switch (probeClass) {
    case ProbeClass::Register:
      return "register";
    case ProbeClass::WrongPage:
      return "wrong-page";
    case ProbeClass::Refused:
      return "refused";
    case ProbeClass::NoAnswer:
      return "no-answer";
    case ProbeClass::Error:
      break;
  }
  return "error";
}

// The Turkish words go first in each call, the English second. The English here is for reading
// ("no answer"), while probeClassName keeps the hyphenated form ("no-answer"), so the two are not
// interchangeable.
std::string probeClassText(ProbeClass probeClass, Language language) {
  const Say say{language};
  switch (probeClass) {
    case ProbeClass::Register:
      return say("ana kasa", "register");
    case ProbeClass::WrongPage:
      return say("başka sayfa", "wrong page");
    case ProbeClass::Refused:
      return say("reddetti", "refused");
    case ProbeClass::NoAnswer:
      return say("sessiz", "no answer");
    case ProbeClass::Error:
      break;
  }
  return say("hata", "error");
}
