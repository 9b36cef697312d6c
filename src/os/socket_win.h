// The Winsock backend's decision on a socket the system would not make: kept apart from the call so
// that a table test can check it without a system old enough to refuse the flag.
#pragma once

namespace sockio {

// True when a WSASocketW that failed with `wsaError` is to be tried again without
// WSA_FLAG_NO_HANDLE_INHERIT: only for WSAEINVAL, the answer of a system that does not know the flag.
// Any other failure (no buffers, no provider) is no reason to hand out an inheritable socket.
bool retryWithoutNoInherit(int wsaError);

}  // namespace sockio
