#include "pc/host/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "pc/host/session_wire.h"

namespace pc::host {

namespace {
constexpr auto kRequestTimeout = std::chrono::milliseconds(1000);  // a requester sends at once
// A session takes a request within this (at any wait of its PC); one that does not is not
// running (stopped, or stuck outside the PC's waits).
constexpr int kAnswerTimeoutMs = 3000;
// Requests taken and not yet carried out, and connections whose request is still arriving.
constexpr size_t kMaxWaiting = 32;

std::string sysError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The uid comes from the kernel, not from anything the other side sends; accept and runInSession
// both refuse when it cannot be read.
bool peerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    uid = cred.uid;
    return true;
}

// A directory for the session's socket: the runtime directory when it is the user's own.
std::string baseDirectory() {
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* v = std::getenv(var);
        struct stat st {};
        // A candidate must be an absolute path to a directory that the process may write and
        // enter. The first that passes wins, so an unusable XDG_RUNTIME_DIR falls through to
        // TMPDIR.
        if (v && *v == '/' && stat(v, &st) == 0 && S_ISDIR(st.st_mode) && access(v, W_OK | X_OK) == 0) return v;
    }
    return "/tmp";
}

bool fillAddress(sockaddr_un& a, const std::string& path) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108-byte sun_path, 107 characters pass and
    // 108 do not.
    if (path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return true;
}

constexpr char kDirPrefix[] = "vpc-";
constexpr char kSocketName[] = "socket";
constexpr char kLockName[] = "lock";

// Whether the session that made `dir` still runs, asked without ever waiting: its lock file
// is locked for as long as it lives. A directory without one (made by an older version) is
// asked with a connection that does not wait: only a refusal means nobody listens.
bool sessionLives(const std::string& dir, const std::string& sock) {
    std::string lock = dir + "/" + kLockName;
    int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
        bool held = !ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);  // and with it a lock just taken
        return held;
    }
    if (errno != ENOENT) return true;
    sockaddr_un addr;
    if (!fillAddress(addr, sock)) return true;
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return true;
    bool refused = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    ::close(probe);
    return !refused;
}

// A session that died without cleaning up (a crash, SIGKILL) leaves its directory behind.
// Removes those of this user under `base`: named like ours, mode 0700, holding a socket of
// a session that no longer runs, and older than a few seconds (a session starting up may
// not hold its lock yet).
void sweepStaleSessions(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (!d) return;
    time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() != std::strlen(kDirPrefix) + 6 || name.rfind(kDirPrefix, 0) != 0) continue;
        std::string dir = base + "/" + name, sock = dir + "/" + kSocketName;
        struct stat ds {
        }, ss{};
        if (lstat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) || ds.st_uid != geteuid() ||
            (ds.st_mode & 0777) != 0700 || now - ds.st_mtime < 10)
            continue;
        if (lstat(sock.c_str(), &ss) != 0 || !S_ISSOCK(ss.st_mode) || ss.st_uid != geteuid()) continue;
        if (sessionLives(dir, sock)) continue;
        if (::unlink(sock.c_str()) != 0) continue;
        ::unlink((dir + "/" + kLockName).c_str());
        ::rmdir(dir.c_str());  // fails if anything else is in it
    }
    closedir(d);
}

std::chrono::steady_clock::time_point after(std::chrono::milliseconds d) {
    return std::chrono::steady_clock::now() + d;
}

int msLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<int64_t>(left.count(), 0));
}
}  // namespace

// ---------------------------------------------------------------------------------------
SessionPeer::SessionPeer(int fd, SessionRequest r) : fd_(fd), request_(std::move(r)) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

// An unanswered request gets an error frame first. Delivering what is queued may then block for up
// to a second, and the descriptor, owned since construction, is closed last.
SessionPeer::~SessionPeer() {
    if (!answered_) fail("the session ended before the request did");
    drain(1000);
    ::close(fd_);
}

void SessionPeer::queue(char type, std::string_view payload) {
    if (gone_) return;
    outbox_ += wire::frame(wire::Frame(type), payload);
    pump();
}

bool SessionPeer::pump() {
    while (!gone_ && !outbox_.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error; otherwise SIGPIPE would by
        // default end the whole process. A partial send leaves the rest of the frame queued.
        ssize_t w = ::send(fd_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            outbox_.erase(0, size_t(w));
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        gone_ = true;  // the requester has gone
        outbox_.clear();
    }
    return !gone_ && !outbox_.empty();
}

bool SessionPeer::requesterGone() {
    char buf[512];
    // At most 64 reads of 512 bytes, 32768 in all, so a requester that keeps sending cannot hold
    // the caller here.
    for (int reads = 0; !gone_ && reads < 64; ++reads) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        gone_ = true;  // end of stream, or the connection was reset
        outbox_.clear();
    }
    return gone_;
}

bool SessionPeer::drain(int timeoutMs) {
    using namespace std::chrono;
    // The deadline is fixed once, so a requester that takes a few bytes at a time cannot extend
    // it.
    auto end = steady_clock::now() + milliseconds(timeoutMs);
    while (pump()) {
        auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    return !gone_;
}

bool SessionPeer::output(std::string_view bytes) {
    if (answered_) return false;
    // Text of two and a half times kMaxFrame becomes two full frames and a half one; runInSession
    // receives with the same limit.
    while (bytes.size() > wire::kMaxFrame) {
        queue(char(wire::Frame::Output), bytes.substr(0, wire::kMaxFrame));
        bytes.remove_prefix(wire::kMaxFrame);
    }
    queue(char(wire::Frame::Output), bytes);
    return !gone_;
}

void SessionPeer::finish(int exitCode) {
    if (answered_) return;
    // finish and fail share this flag, so the first of them wins and no output can follow the last
    // answer.
    answered_ = true;
    queue(char(wire::Frame::Exit), std::to_string(exitCode));
}

void SessionPeer::fail(std::string_view message) {
    if (answered_) return;
    answered_ = true;
    queue(char(wire::Frame::Error), message);
}

// ---------------------------------------------------------------------------------------
SessionServer::SessionServer() : SessionServer(geteuid()) {}

SessionServer::SessionServer(uid_t owner) : owner_(owner) {
    std::string base = baseDirectory();
    sweepStaleSessions(base);
    std::string tmpl = base + "/" + kDirPrefix + "XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error(sysError("cannot create the session directory"));
    dir_ = tmpl;
    chmod(dir_.c_str(), 0700);  // mkdtemp makes it so; say it where it matters
    // Held for the session's life (the descriptor is closed in the programs it starts).
    lockPath_ = dir_ + "/" + kLockName;
    lock_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        std::string msg = sysError("cannot lock the session directory " + dir_);
        remove();
        throw std::runtime_error(msg);
    }
    path_ = dir_ + "/" + kSocketName;
    sockaddr_un addr;
    if (!fillAddress(addr, path_)) {
        std::string msg = "the session socket path is too long: " + path_;
        remove();
        throw std::runtime_error(msg);
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
        std::string msg = sysError("cannot listen on the session socket " + path_);
        remove();
        throw std::runtime_error(msg);
    }
}

SessionServer::~SessionServer() { remove(); }

void SessionServer::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    for (const Arriving& a : arriving_) ::close(a.fd);
    arriving_.clear();
    ready_.clear();  // each is told the session ended
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!lockPath_.empty()) ::unlink(lockPath_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    path_.clear();
    lockPath_.clear();
    dir_.clear();
}

void SessionServer::fds(std::vector<int>& out) {
    if (fd_ >= 0) out.push_back(fd_);
    for (const Arriving& a : arriving_) out.push_back(a.fd);
}

void SessionServer::serve() { takeConnections(); }

void SessionServer::refuse(int fd, const char* answer, const char* why) {
    wire::send(fd, wire::Frame::Error, answer);
    ::close(fd);
    refused_ = why;
}

void SessionServer::takeConnections() {
    if (fd_ < 0) return;
    for (;;) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0 && errno == EINTR) continue;
        if (c < 0) break;
        uid_t uid = 0;
        if (!peerUid(c, uid) || uid != owner_)
            refuse(c, "refused: the session belongs to another user", "refused a requester of another user");
        else if (arriving_.size() + ready_.size() >= kMaxWaiting)
            refuse(c, "refused: too many requests wait for the session", "refused a requester: too many wait");
        else arriving_.push_back({c, {}, after(kRequestTimeout)});
    }
    for (auto it = arriving_.begin(); it != arriving_.end();) it = readRequest(*it) ? arriving_.erase(it) : it + 1;
}

bool SessionServer::readRequest(Arriving& a) {
    size_t frame = wire::kHeader;  // the whole frame, once its header has come
    for (;;) {
        if (a.bytes.size() >= wire::kHeader) {
            uint32_t n = 0;
            for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t(a.bytes[1 + size_t(i)])) << (8 * i);
            if (n > wire::kMaxRequest) {
                refuse(a.fd, "refused: not a valid request", "a requester sent no valid request");
                return true;
            }
            frame = wire::kHeader + n;
        }
        if (a.bytes.size() >= frame) break;
        char buf[4096];
        ssize_t n = ::recv(a.fd, buf, std::min(sizeof buf, frame - a.bytes.size()), 0);
        if (n > 0) {
            a.bytes.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (std::chrono::steady_clock::now() < a.deadline) return false;  // more may come
            refuse(a.fd, "refused: the request did not arrive in time", "a requester sent no request in time");
            return true;
        }
        ::close(a.fd);  // the requester went away
        return true;
    }
    std::optional<SessionRequest> req;
    if (wire::Frame(a.bytes[0]) == wire::Frame::Request)
        req = wire::decode(std::string_view(a.bytes).substr(wire::kHeader));
    if (!req) {
        refuse(a.fd, "refused: not a valid request", "a requester sent no valid request");
        return true;
    }
    // A requester already gone still has its request carried out: the program it asked for is
    // ended at its first wait, after the notice (session_service.h).
    wire::send(a.fd, wire::Frame::Accepted, "");
    ready_.push_back(std::make_unique<SessionPeer>(a.fd, std::move(*req)));
    return true;
}

std::unique_ptr<SessionPeer> SessionServer::accept(std::string* why) {
    auto say = [why](const std::string& s) {
        if (why) *why = s;
        return nullptr;
    };
    if (fd_ < 0) return say("the session has ended");
    takeConnections();
    if (!ready_.empty()) {
        std::unique_ptr<SessionPeer> peer = std::move(ready_.front());
        ready_.pop_front();
        return peer;
    }
    if (!refused_.empty()) {
        std::string r = std::move(refused_);
        refused_.clear();
        return say(r);
    }
    return say(arriving_.empty() ? "no requester waits" : "a request is still arriving");
}

// ---------------------------------------------------------------------------------------
std::optional<int> runInSession(const std::string& socketPath, const SessionRequest& request, int outFd,
                                std::string& error) {
    sockaddr_un addr;
    if (!fillAddress(addr, socketPath)) {
        error = "the session socket path is too long: " + socketPath;
        return std::nullopt;
    }
    // A session with its backlog full (stopped, or not taking connections) refuses nothing
    // but takes nothing either: try again until it is plainly not answering.
    auto deadline = after(std::chrono::milliseconds(kAnswerTimeoutMs));
    const std::string silent = "the session at " + socketPath + " did not answer within " +
                               std::to_string(kAnswerTimeoutMs / 1000) + " seconds (is it stopped?)";
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = sysError("cannot reach the session at " + socketPath);
        return std::nullopt;
    }
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            error = sysError("cannot reach the session at " + socketPath);
            ::close(fd);
            return std::nullopt;
        }
        if (msLeft(deadline) == 0) {
            error = silent;
            ::close(fd);
            return std::nullopt;
        }
        ::poll(nullptr, 0, 20);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    uid_t uid = 0;
    if (!peerUid(fd, uid) || uid != geteuid()) {
        error = "the session at " + socketPath + " belongs to another user";
        return std::nullopt;
    }
    // A refusal may already wait when the request cannot be sent: read the answers anyway.
    bool sent = wire::send(fd, wire::Frame::Request, wire::encode(request));
    bool pendingCr = false;  // DOS ends lines with CR LF; the host with LF alone
    auto put = [outFd](const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            ssize_t w = ::write(outFd, text.data() + done, text.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;  // our output is gone; keep reading to the exit code
            done += size_t(w);
        }
    };
    bool accepted = false;  // then the request waits for its turn, however long that is
    for (;;) {
        wire::Frame type{};
        std::string payload;
        if (!wire::receive(fd, type, payload, accepted ? -1 : msLeft(deadline), wire::kMaxFrame)) {
            if (!accepted && msLeft(deadline) == 0) error = silent;
            else error = sent ? "the session ended before the program did" : "the session closed the connection";
            return std::nullopt;
        }
        switch (type) {
        case wire::Frame::Accepted: accepted = true; break;
        case wire::Frame::Output: {
            std::string text;
            for (char c : payload) {
                if (pendingCr && c != '\n') text += '\r';
                pendingCr = c == '\r';
                if (!pendingCr) text += c;
            }
            put(text);
            break;
        }
        case wire::Frame::Exit:
            if (pendingCr) put("\r");
            return std::atoi(payload.c_str());
        case wire::Frame::Error: error = payload; return std::nullopt;
        default: error = "the session sent an unknown answer"; return std::nullopt;
        }
    }
}

}  // namespace pc::host

namespace pc::host {

std::optional<int> runInEnclosingSession(int argc, char** argv, const char* name) {
    const char* socket = std::getenv(kSessionVariable);
    if (!socket || !*socket) return std::nullopt;
    SessionRequest r;
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    r.program = n > 0 ? std::string(buf, size_t(n)) : std::string(argc > 0 ? argv[0] : name);
    if (::getcwd(buf, sizeof buf)) r.cwd = buf;
    for (int i = 1; i < argc; ++i) r.args.emplace_back(argv[i]);
    std::string error;
    // A failure returns 1 rather than nullopt, which would tell the caller to boot a PC of its own
    // inside the session.
    auto rc = runInSession(socket, r, STDOUT_FILENO, error);
    if (rc) return rc;
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
}

}  // namespace pc::host
