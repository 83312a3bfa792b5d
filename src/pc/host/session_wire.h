// Frames on the session socket: a type byte, a 32-bit little-endian length, the payload.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/host/session.h"

namespace pc::host::wire {

// Accepted: the session has the whole request and carries it out in its turn.
enum class Frame : uint8_t { Request = 'Q', Accepted = 'A', Output = 'O', Exit = 'X', Error = 'E' };

constexpr size_t kHeader = 5;

constexpr size_t kMaxRequest = 64 * 1024;
constexpr size_t kMaxFrame = 1024 * 1024;

// A frame's bytes.
std::string frame(Frame type, std::string_view payload);
// Both never raise SIGPIPE; false when the other side has gone or an error occurred.
bool send(int fd, Frame type, std::string_view payload);
// Waits at most `timeoutMs` (-1 = no limit) for the whole frame. false on timeout, end of
// stream, a payload above `maxPayload` or a read error.
bool receive(int fd, Frame& type, std::string& payload, int timeoutMs, size_t maxPayload);

// Request payload: kind byte, then program, cwd and each argument, each ended by NUL.
std::string encode(const SessionRequest& r);
std::optional<SessionRequest> decode(std::string_view payload);

}  // namespace pc::host::wire
