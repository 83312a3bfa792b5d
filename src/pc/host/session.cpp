/*
 * Carries a request from a program inside a PC's shell to that PC over a Unix socket, and brings
 * output and an exit code back. The server listens in a directory of its own; accepting a
 * connection checks the peer's uid, reads one request and yields a peer object that owns the
 * connection. Output is queued on that object until finish or fail gives the last answer, and
 * pumping sends what the socket will take. The requesting side sends its request, then reads
 * frames until an exit or error arrives.
 */
#include "pc/host/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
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
constexpr int kRequestTimeoutMs = 2000;  // a requester sends at once; none may stall the PC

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

// A session that died without cleaning up (a crash, SIGKILL) leaves its directory behind.
// Removes those of this user under `base`: named like ours, mode 0700, holding only a socket
// that nobody listens on any more, and older than a few seconds (a session starting up has
// bound its socket but may not listen yet).
void sweepStaleSessions(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (!d) return;
    time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // mkdtemp replaces six X's, so a matching name has 4 + 6 = 10 characters.
        if (name.size() != std::strlen(kDirPrefix) + 6 || name.rfind(kDirPrefix, 0) != 0) continue;
        std::string dir = base + "/" + name, sock = dir + "/" + kSocketName;
        struct stat ds {
        }, ss{};
        // lstat examines a link itself, so a symbolic link with a fitting name fails the directory
        // test and is left alone.
        if (lstat(dir.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode) || ds.st_uid != geteuid() ||
            (ds.st_mode & 0777) != 0700 || now - ds.st_mtime < 10)
            continue;
        if (lstat(sock.c_str(), &ss) != 0 || !S_ISSOCK(ss.st_mode) || ss.st_uid != geteuid()) continue;
        sockaddr_un addr;
        if (!fillAddress(addr, sock)) continue;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        // Only a refused connection proves that nobody listens; after any other error the
        // directory stays. A live session sees this probe as a connection that closes without a
        // request.
        bool dead = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
        ::close(fd);
        if (dead && ::unlink(sock.c_str()) == 0) ::rmdir(dir.c_str());  // fails if anything else is in it
    }
    closedir(d);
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
    // The destructor does not run when the constructor throws, so the failure paths below call
    // remove() themselves; it finds its work through dir_ and path_.
    dir_ = tmpl;
    chmod(dir_.c_str(), 0700);  // mkdtemp makes it so; say it where it matters
    path_ = dir_ + "/" + kSocketName;
    sockaddr_un addr;
    if (!fillAddress(addr, path_)) {
        remove();
        throw std::runtime_error("the session socket path is too long: " + path_);
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
        // The message is built before remove(), whose system calls may change errno.
        std::string msg = sysError("cannot listen on the session socket " + path_);
        remove();
        throw std::runtime_error(msg);
    }
}

SessionServer::~SessionServer() { remove(); }

void SessionServer::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // The socket must go first, as rmdir takes only an empty directory. Clearing both names
    // afterwards makes a second call do nothing.
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
    path_.clear();
    dir_.clear();
}

std::unique_ptr<SessionPeer> SessionServer::accept(std::string* why) {
    auto say = [why](const char* s) {
        if (why) *why = s;
        return nullptr;
    };
    if (fd_ < 0) return say("the session has ended");
    // Asked on every pass of the idle loop: a poll is far cheaper than a refused accept.
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0) return say("no requester waits");
    // On Linux the new connection does not inherit SOCK_NONBLOCK from the listener; SessionPeer
    // sets it once the request has been read.
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return say("no requester waits");
    uid_t uid = 0;
    if (!peerUid(c, uid) || uid != owner_) {
        wire::send(c, wire::Frame::Error, "refused: the session belongs to another user");
        ::close(c);
        return say("refused a requester of another user");
    }
    wire::Frame type{};
    std::string payload;
    std::optional<SessionRequest> req;
    if (wire::receive(c, type, payload, kRequestTimeoutMs, wire::kMaxRequest) && type == wire::Frame::Request)
        req = wire::decode(payload);
    if (!req) {
        wire::send(c, wire::Frame::Error, "refused: not a valid request");
        ::close(c);
        return say("a requester sent no valid request");
    }
    return std::make_unique<SessionPeer>(c, std::move(*req));
}

// ---------------------------------------------------------------------------------------
std::optional<int> runInSession(const std::string& socketPath, const SessionRequest& request, int outFd,
                                std::string& error) {
    sockaddr_un addr;
    if (!fillAddress(addr, socketPath)) {
        error = "the session socket path is too long: " + socketPath;
        return std::nullopt;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = sysError("cannot reach the session at " + socketPath);
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    uid_t uid = 0;
    // The server's user is checked before sending, because the request discloses the arguments and
    // working directory.
    if (!peerUid(fd, uid) || uid != geteuid()) {
        error = "the session at " + socketPath + " belongs to another user";
        return std::nullopt;
    }
    // A refusal may already wait when the request cannot be sent: read the answers anyway.
    bool sent = wire::send(fd, wire::Frame::Request, wire::encode(request));
    // Declared outside the loop because a CR LF pair may be split between two frames. A CR is held
    // until the next character: "a\r\nb" becomes "a\nb", "a\rb" is unchanged, and "\r\r\n" becomes
    // "\r\n".
    bool pendingCr = false;  // DOS ends lines with CR LF; the host with LF alone
    auto put = [outFd](const std::string& text) {
        for (size_t done = 0; done < text.size();) {
            ssize_t w = ::write(outFd, text.data() + done, text.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;  // our output is gone; keep reading to the exit code
            done += size_t(w);
        }
    };
    for (;;) {
        wire::Frame type{};
        std::string payload;
        if (!wire::receive(fd, type, payload, sent ? -1 : 1000, wire::kMaxFrame)) {
            error = sent ? "the session ended before the program did" : "the session closed the connection";
            return std::nullopt;
        }
        switch (type) {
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
            // A CR that ended the output has no LF to wait for any more.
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
