// HTTP/1.x response reader, free of socket code: fed the received bytes in pieces of any size, it
// tracks the status, the headers and the decoded body (plain, Content-Length or chunked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;  // all header blocks together, 1xx ones included
inline constexpr std::size_t kMaxChunkLineBytes = 4096;    // one chunk-size line with its extensions

enum class HttpError {
  None,
  BadStatusLine,
  BadHeader,
  HeadersTooLarge,
  BadContentLength,
  BadChunk,
  TrailersTooLarge,
  Truncated,  // the stream closed before the headers or the announced body were complete
};

// Short English description, for diagnostics.
const char* httpErrorText(HttpError error);

enum class HttpPhase {
  StatusLine,
  Headers,
  Body,        // Content-Length body, Remaining bytes to go
  UntilClose,  // body delimited by the end of the stream
  ChunkSize,
  ChunkData,  // Remaining bytes of the current chunk
  ChunkEnd,   // the line end after a chunk's data
  Trailers,
  Done,
  Failed,
};

// One response as read so far. The fields after Error are the reader's own bookkeeping.
struct HttpResponse {
  std::size_t BodyLimit = 8192;  // decoded body bytes kept; the rest is decoded and dropped

  int Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;  // of the final response, names as sent
  bool HeadersComplete = false;
  std::string Body;           // the first BodyLimit decoded bytes
  bool BodyComplete = false;  // the whole body was read (length reached, last chunk, or end of stream)
  HttpError Error = HttpError::None;

  HttpPhase Phase = HttpPhase::StatusLine;
  std::string Line;             // the incomplete line being read
  std::size_t HeaderBytes = 0;  // bytes of every header block so far
  std::size_t TrailerBytes = 0;
  std::uint64_t Remaining = 0;
};

// Feeds the next received bytes. Bytes after the end of the response are ignored.
void feedResponse(HttpResponse& response, std::string_view bytes);

// The peer closed the stream: ends a close-delimited body, or fails an incomplete response.
void endOfResponse(HttpResponse& response);

// True once the kept body is final for the reader: complete, or BodyLimit bytes are in.
bool bodyReady(const HttpResponse& response);

// The value of the first header of that name (case-insensitive), or an empty view.
std::string_view headerValue(const HttpResponse& response, std::string_view name);
