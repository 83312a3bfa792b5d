/*
 * Turns requests and answers into length-prefixed frames and moves them whole over a stream
 * socket, where one read may return only part of a frame. A sender builds the frame in memory and
 * loops until the socket has taken it; a receiver reads the five header bytes, checks the length,
 * then reads the payload. Request payloads go through encode and decode, which must agree on field
 * order.
 */
#include "pc/host/session_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>

namespace pc::host::wire {

namespace {
bool sendAll(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads exactly n bytes before `deadline` (steady clock ms; -1 = none).
bool readAll(int fd, char* p, size_t n, int64_t deadline) {
    using namespace std::chrono;
    // The deadline is absolute, so bytes trickling in do not extend it; zero bytes succeed even
    // after it has passed.
    while (n) {
        int wait = -1;
        if (deadline >= 0) {
            int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
            if (now >= deadline) return false;
            wait = int(deadline - now);
        }
        pollfd pfd{fd, POLLIN, 0};
        int rc = ::poll(&pfd, 1, wait);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return false;
        ssize_t r = ::recv(fd, p, n, 0);
        // Readiness can be spurious, so EAGAIN goes back to poll with the time that is left.
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}
}  // namespace

std::string frame(Frame type, std::string_view payload) {
    std::string out(5, char(type));
    uint32_t n = uint32_t(payload.size());
    // Low byte first: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out[1 + size_t(i)] = char((n >> (8 * i)) & 0xFF);
    out += payload;
    return out;
}

bool send(int fd, Frame type, std::string_view payload) {
    if (payload.size() > kMaxFrame) return false;
    std::string f = frame(type, payload);
    return sendAll(fd, f.data(), f.size());
}

bool receive(int fd, Frame& type, std::string& payload, int timeoutMs, size_t maxPayload) {
    using namespace std::chrono;
    int64_t deadline = -1;
    if (timeoutMs >= 0)
        deadline = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + timeoutMs;
    unsigned char head[5];
    if (!readAll(fd, reinterpret_cast<char*>(head), sizeof head, deadline)) return false;
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t(head[1 + i]) << (8 * i);
    // Checked before the payload is allocated, so the peer's length cannot claim more than
    // maxPayload.
    if (n > maxPayload) return false;
    type = Frame(head[0]);
    payload.assign(n, '\0');
    return readAll(fd, payload.data(), n, deadline);
}

std::string encode(const SessionRequest& r) {
    std::string out(1, char(r.kind));
    auto add = [&out](const std::string& s) {
        out += s;
        out += '\0';
    };
    add(r.program);
    add(r.cwd);
    for (const auto& a : r.args) add(a);
    return out;
}

std::optional<SessionRequest> decode(std::string_view p) {
    if (p.empty()) return std::nullopt;
    SessionRequest r;
    uint8_t kind = uint8_t(p[0]);
    // The bounds follow SessionRequest::Kind and must grow with it.
    if (kind < 1 || kind > 4) return std::nullopt;
    r.kind = SessionRequest::Kind(kind);
    p.remove_prefix(1);
    std::vector<std::string> fields;
    while (!p.empty()) {
        size_t nul = p.find('\0');
        if (nul == std::string_view::npos) return std::nullopt;  // every field is ended
        fields.emplace_back(p.substr(0, nul));
        p.remove_prefix(nul + 1);
    }
    // Program and cwd are present even when empty: 02 00 2F 00 decodes as Directory, no program,
    // cwd "/", no arguments.
    if (fields.size() < 2) return std::nullopt;
    r.program = fields[0];
    r.cwd = fields[1];
    r.args.assign(fields.begin() + 2, fields.end());
    return r;
}

}  // namespace pc::host::wire
