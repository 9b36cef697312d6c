// The HTTP response reader: one table of wire texts, each read whole, byte by byte and split at every
// point, which must all agree; plus the caps and the 8192-byte body limit.
#include "discovery/http_response.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Feeds scripted HTTP wire texts to the response reader and checks the state it is left in.
// readPieces pushes a text through feedResponse into a fresh HttpResponse, calls endOfResponse
// last if the peer closes, and copies the outcome into a Read. The table test holds the one-piece
// reading to the row's expected values, then holds the other cuttings to that reading. The cap
// tests build oversized texts for the same helper, while the body tests call feedResponse
// themselves because they look at bodyReady between pieces.
struct ReaderCase {
  const char* Name;
  std::string Wire;
  bool Close;  // the peer closes after the wire text
  // 0 where the status line itself is refused; a later error leaves the status already read in
  // place.
  int Status;
  // What was decoded before the end or the error, so a failing row can still expect some bytes.
  std::string Body;
  bool Complete;
  // None together with Complete == false means the reader is still waiting for more bytes.
  HttpError Error;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase; failures then show the row's name.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.Name; }

// The reader's state after the last byte, comparable as one value.
struct Read {
  int Status = 0;
  // No row states this one; it is checked through operator==, which makes the cuttings agree on
  // it.
  bool HeadersComplete = false;
  std::string Body;
  bool Complete = false;
  HttpError Error = HttpError::None;
  bool operator==(const Read&) const = default;
};

// Cuts the text once at firstCut and the rest into pieces of pieceSize: "hello" with 2 and 1 is
// fed as "he", "l", "l", "o". A firstCut past the end is clamped, so the text's own size means one
// piece. pieceSize must not be 0, or the loop would never end.
Read readPieces(const std::string& wire, bool close, std::size_t firstCut, std::size_t pieceSize) {
  HttpResponse response;
  std::string_view rest = wire;
  const auto first = std::min(firstCut, rest.size());
  feedResponse(response, rest.substr(0, first));
  rest.remove_prefix(first);
  // Goes on feeding after an error or a complete body, so late bytes must not change the outcome
  // either.
  while (!rest.empty()) {
    const auto take = std::min(pieceSize, rest.size());
    feedResponse(response, rest.substr(0, take));
    rest.remove_prefix(take);
  }
  if (close) endOfResponse(response);
  return Read{response.Status, response.HeadersComplete, response.Body, response.BodyComplete,
              response.Error};
}

// Ends with the blank line, so whatever a test appends starts at the first chunk-size line.
std::string chunkedHead() { return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"; }

// Some rows differ in a single point: close_delimited and close_delimited_open share one text, and
// only the peer's close completes the body. A chunked coding beats Content-Length, and any other
// coding is left undecoded and read to the close, past its Content-Length of 1.
std::vector<ReaderCase> readerCases() {
  // In the failing rows, 10000000000000000 is 17 hex digits, 2^64, one more than 64 bits hold.
  // chunk_without_line_end keeps "ab", since its two bytes were read before the X showed up where
  // the line end belongs.
  return {
      {"content_length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "hello", true,
       HttpError::None},
      {"bytes_after_the_body_ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false, 200,
       "ok", true, HttpError::None},
      {"reason_optional", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, 200, "ok", true,
       HttpError::None},
      {"bare_lf", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", false, 200, "abc", true, HttpError::None},
      {"close_delimited", "HTTP/1.0 200 OK\r\n\r\nabc", true, 200, "abc", true, HttpError::None},
      {"close_delimited_open", "HTTP/1.0 200 OK\r\n\r\nabc", false, 200, "abc", false, HttpError::None},
      {"continue_skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
       false, 200, "x", true, HttpError::None},
      {"early_hints_skipped",
       "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: "
       "0\r\n\r\n",
       false, 404, "", true, HttpError::None},
      {"switching_protocols_is_final", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nraw", false,
       101, "", true, HttpError::None},
      {"no_content_has_no_body", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", true, HttpError::None},
      {"redirect_is_a_response", "HTTP/1.1 301 Moved\r\nLocation: /pc\r\nContent-Length: 0\r\n\r\n", false,
       301, "", true, HttpError::None},
      {"folded_header", "HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\nContent-Length: 1\r\n\r\nz", false, 200, "z",
       true, HttpError::None},
      {"chunked", chunkedHead() + "5;name=value\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n", false,
       200, "hello world", true, HttpError::None},
      {"chunked_bare_lf_and_padding", chunkedHead() + "A  ;x\n0123456789\n0\n\n", false, 200, "0123456789",
       true, HttpError::None},
      {"chunked_wins_over_length",
       "HTTP/1.1 200 OK\r\nContent-Length: 3\r\ntransfer-encoding: CHUNKED\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
       false, 200, "abcd", true, HttpError::None},
      {"chunked_waits_for_trailers_end", chunkedHead() + "1\r\na\r\n0\r\n", false, 200, "a", false,
       HttpError::None},
      {"other_coding_reads_to_close",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc", true, 200, "abc", true,
       HttpError::None},
      {"repeated_equal_lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nok",
       false, 200, "ok", true, HttpError::None},

      {"differing_lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok", false, 200,
       "", false, HttpError::BadContentLength},
      {"negative_length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, 200, "", false,
       HttpError::BadContentLength},
      {"huge_length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, 200, "",
       false, HttpError::BadContentLength},
      {"length_cut_short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, 200, "abc", false,
       HttpError::Truncated},
      {"closed_before_headers", "HTTP/1.1 200 OK\r\nContent-Le", true, 200, "", false, HttpError::Truncated},
      {"chunk_size_overflow", chunkedHead() + "10000000000000000\r\n", false, 200, "", false,
       HttpError::BadChunk},
      {"chunk_size_not_hex", chunkedHead() + "zz\r\n", false, 200, "", false, HttpError::BadChunk},
      {"chunk_size_empty", chunkedHead() + ";ext\r\n", false, 200, "", false, HttpError::BadChunk},
      {"chunk_without_line_end", chunkedHead() + "2\r\nabX\r\n", false, 200, "ab", false,
       HttpError::BadChunk},
      {"chunked_cut_short", chunkedHead() + "5\r\nhel", true, 200, "hel", false, HttpError::Truncated},
      {"http2_status_line", "HTTP/2 200 OK\r\n\r\n", false, 0, "", false, HttpError::BadStatusLine},
      {"two_digit_status", "HTTP/1.1 20 OK\r\n\r\n", false, 0, "", false, HttpError::BadStatusLine},
      {"status_glued_to_reason", "HTTP/1.1 200OK\r\n\r\n", false, 0, "", false, HttpError::BadStatusLine},
      {"not_http", "ICY 200 OK\r\n\r\n", false, 0, "", false, HttpError::BadStatusLine},
      {"header_without_colon", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", false, 200, "", false,
       HttpError::BadHeader},
      {"space_in_header_name", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", false, 200, "", false,
       HttpError::BadHeader},
  };
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, EveryWayOfCuttingTheBytesReadsTheSame) {
  const auto& c = GetParam();
  // The first cut takes the whole text, so the piece size of 1 plays no part here.
  const Read whole = readPieces(c.Wire, c.Close, c.Wire.size(), 1);
  EXPECT_EQ(whole.Status, c.Status);
  EXPECT_EQ(whole.Body, c.Body);
  EXPECT_EQ(whole.Complete, c.Complete);
  EXPECT_EQ(whole.Error, c.Error) << httpErrorText(whole.Error);
  EXPECT_EQ(readPieces(c.Wire, c.Close, 0, 1), whole) << "byte by byte";
  // Two pieces per cut, starting at 1 and ending before the last byte's far side, so neither is
  // empty. ASSERT stops at the first cut that disagrees instead of reporting each one after it.
  for (std::size_t cut = 1; cut < c.Wire.size(); ++cut) {
    ASSERT_EQ(readPieces(c.Wire, c.Close, cut, c.Wire.size()), whole) << "cut at " << cut;
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Wire, ReaderTable, testing::ValuesIn(readerCases()),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(HttpResponseCaps, HeaderBlockOver64KiBFailsAndJustUnderPasses) {
  const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
  const std::string end = "\r\nContent-Length: 0\r\n\r\n";
  // The padding fills what start and end leave, so the block with its blank line is exactly
  // kMaxHeaderBytes long: the cap itself still passes.
  const std::string fits = start + std::string(kMaxHeaderBytes - start.size() - end.size(), 'a') + end;
  ASSERT_EQ(fits.size(), kMaxHeaderBytes);
  EXPECT_EQ(readPieces(fits, false, fits.size(), 1).Error, HttpError::None);
  EXPECT_TRUE(readPieces(fits, false, fits.size(), 1).Complete);

  // Here the padding alone is as long as the cap, so start and end put the block 47 bytes over it.
  const std::string over = start + std::string(kMaxHeaderBytes, 'a') + end;
  EXPECT_EQ(readPieces(over, false, over.size(), 1).Error, HttpError::HeadersTooLarge);
  // A header line that never ends is caught too, without waiting for its line end.
  EXPECT_EQ(readPieces(start + std::string(kMaxHeaderBytes, 'a'), false, 0, 4096).Error,
            HttpError::HeadersTooLarge);
}

TEST(HttpResponseCaps, InterimResponsesCountAgainstTheHeaderCap) {
  std::string wire;
  // Each interim block is 1034 bytes, far below the cap; only their sum passes it. Counting each
  // block afresh would let a peer send them without end.
  const std::string interim = "HTTP/1.1 100 Continue\r\nX-Pad: " + std::string(1000, 'b') + "\r\n\r\n";
  while (wire.size() <= kMaxHeaderBytes) wire += interim;
  wire += "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  EXPECT_EQ(readPieces(wire, false, wire.size(), 1).Error, HttpError::HeadersTooLarge);
}

TEST(HttpResponseCaps, EndlessChunkExtensionFails) {
  // The size 5 is valid, but its line is two bytes longer than kMaxChunkLineBytes and has no line
  // end, so the length alone must fail it.
  const std::string wire = chunkedHead() + "5;" + std::string(kMaxChunkLineBytes, 'e');
  EXPECT_EQ(readPieces(wire, false, wire.size(), 1).Error, HttpError::BadChunk);
}

TEST(HttpResponseCaps, TrailersOver64KiBFailWithoutWaitingForALineEnd) {
  const std::string start = chunkedHead() + "1\r\na\r\n0\r\nX-Trailer: ";
  EXPECT_EQ(readPieces(start + std::string(kMaxHeaderBytes, 't'), false, 0, 4096).Error,
            HttpError::TrailersTooLarge);
  // Many complete lines of 1007 bytes each, so the cap has to hold for the trailers' total and not
  // just for one line.
  std::string manyLines = chunkedHead() + "0\r\n";
  while (manyLines.size() < 2 * kMaxHeaderBytes) manyLines += "X-T: " + std::string(1000, 't') + "\r\n";
  // The closing blank line arrives after the cap is passed and must not clear the error.
  EXPECT_EQ(readPieces(manyLines + "\r\n", false, manyLines.size(), 1).Error, HttpError::TrailersTooLarge);
}

// Ready and complete are different: 8192 stored bytes make the body ready, while BodyComplete
// waits for all 10000 that Content-Length announced.
TEST(HttpResponseBody, KeepsOnlyTheFirst8192BytesAndIsReadyThen) {
  const std::string body(10000, 'x');
  HttpResponse response;
  feedResponse(response, "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n");
  EXPECT_TRUE(response.HeadersComplete);
  EXPECT_FALSE(bodyReady(response));
  feedResponse(response, std::string_view(body).substr(0, 8191));
  EXPECT_FALSE(bodyReady(response));
  feedResponse(response, std::string_view(body).substr(8191, 1));
  EXPECT_TRUE(bodyReady(response));
  EXPECT_FALSE(response.BodyComplete);
  EXPECT_EQ(response.Body.size(), 8192u);
  // The last 1808 bytes are counted towards the length but not stored.
  feedResponse(response, std::string_view(body).substr(8192));
  EXPECT_TRUE(response.BodyComplete);
  EXPECT_EQ(response.Body.size(), 8192u);
}

TEST(HttpResponseBody, ChunkedBodyIsDecodedAcrossTheLimit) {
  HttpResponse response;
  feedResponse(response, chunkedHead());
  std::string expected;
  for (char c = 'a'; expected.size() < 9000; ++c) {
    const std::string piece(1000, c);
    // 3e8 is 1000 in hex. Each chunk has its own letter, so a lost or misplaced one would show.
    feedResponse(response, "3e8\r\n" + piece + "\r\n");
    expected += piece;
  }
  // No closing 0 chunk was sent, so the limit alone makes it ready: nine chunks give 9000 bytes,
  // of which eight whole ones and 192 bytes of the ninth are kept.
  EXPECT_TRUE(bodyReady(response));
  EXPECT_EQ(response.Body, expected.substr(0, 8192));
  EXPECT_EQ(response.Error, HttpError::None);
}
}  // namespace
