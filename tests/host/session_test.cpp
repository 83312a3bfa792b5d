#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <future>

#include "pc/host/session.h"
#include "pc/host/session_wire.h"
#include "pc/machine.h"

namespace pc::host {
namespace {

// Runs a requester on its own thread; its output lands in an in-memory file.
struct Requester {
    // The thread keeps `this` and writes to `out` and `error`, so the object must stay where it
    // is, and both are read only after result.get() has returned.
    explicit Requester(const std::string& socket, SessionRequest r) : out(memfd_create("out", MFD_CLOEXEC)) {
        EXPECT_GE(out, 0);
        result = std::async(std::launch::async, [this, socket, r] { return runInSession(socket, r, out, error); });
    }
    ~Requester() { ::close(out); }
    std::string output() {
        std::string s;
        char buf[4096];
        ssize_t n;
        // Reader and writer share one file offset, which stands at the end after the requester has
        // written.
        lseek(out, 0, SEEK_SET);
        while ((n = ::read(out, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
        return s;
    }
    int out;
    std::string error;
    // Declared last and so destroyed first: the destructor of a std::async future waits for the
    // thread, which may still write to `error`.
    std::future<std::optional<int>> result;
};

// The next request, or nullptr once a requester was refused (or nothing came in 5 s).
std::unique_ptr<SessionPeer> acceptOne(SessionServer& s, std::string& why) {
    for (int i = 0; i < 500; ++i) {
        if (auto peer = s.accept(&why)) return peer;
        if (why != "no requester waits" && why != "a request is still arriving") return nullptr;
        std::vector<int> fds;
        s.fds(fds);
        std::vector<pollfd> p;
        for (int fd : fds) p.push_back({fd, POLLIN, 0});
        ::poll(p.data(), nfds_t(p.size()), 10);
    }
    return nullptr;
}

// A client socket connected to `path` (without waiting: -1 when the backlog is full).
int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The first frame a client gets, within `ms`.
std::optional<wire::Frame> firstAnswer(int fd, int ms) {
    wire::Frame t{};
    std::string payload;
    if (!wire::receive(fd, t, payload, ms, wire::kMaxFrame)) return std::nullopt;
    return t;
}

SessionRequest sample() {
    SessionRequest r;
    r.program = "/opt/bin/morva";
    r.cwd = "/home/user/texts";
    // An argument with spaces and an empty one would come back changed if the encoding joined the
    // arguments or dropped empty fields.
    r.args = {"/U", "a file with spaces", ""};
    return r;
}

TEST(Session, SocketLivesInAPrivateDirectoryRemovedAtTheEnd) {
    std::string dir, path;
    {
        SessionServer s;
        path = s.path();
        dir = path.substr(0, path.rfind('/'));
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        std::string why;
        // accept() must return at once when no connection is pending, or this line would hang.
        EXPECT_EQ(s.accept(&why), nullptr) << "nobody waits";
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_NE(access(dir.c_str(), F_OK), 0);
}

TEST(Session, RequestOutputAndExitCodeMakeTheRoundTrip) {
    SessionServer s;
    Requester req(s.path(), sample());
    std::string why;
    auto peer = acceptOne(s, why);
    ASSERT_NE(peer, nullptr) << why;
    EXPECT_EQ(peer->request(), sample());
    EXPECT_TRUE(peer->output("MORVA unloaded\r\n"));
    EXPECT_TRUE(peer->output(std::string(300000, 'x')));  // more than the socket holds
    // The last CR has no LF behind it and must arrive unchanged, though only the end of the output
    // shows that no LF follows. The CR LF pair at the front becomes a single LF.
    EXPECT_TRUE(peer->output("\r\nlast\r"));
    peer->finish(7);
    // Comes before result.get(), which blocks this thread, the one that has to send whatever is
    // still queued.
    EXPECT_TRUE(peer->drain(5000));
    auto rc = req.result.get();
    ASSERT_TRUE(rc) << req.error;
    EXPECT_EQ(*rc, 7);
    EXPECT_EQ(req.output(), "MORVA unloaded\n" + std::string(300000, 'x') + "\nlast\r")
        << "DOS line ends become host line ends";
}

TEST(Session, FailureReachesTheRequesterAsAnError) {
    SessionServer s;
    Requester req(s.path(), sample());
    std::string why;
    auto peer = acceptOne(s, why);
    ASSERT_NE(peer, nullptr) << why;
    peer->fail("MORVA.EXE: program not found");
    EXPECT_TRUE(peer->drain(5000));
    EXPECT_FALSE(req.result.get());
    EXPECT_EQ(req.error, "MORVA.EXE: program not found");
}

TEST(Session, AnotherUsersConnectionIsRefused) {
    // Shifting the expected owner by one makes the test's own user the foreigner, so no second
    // account is needed.
    SessionServer s(geteuid() + 1);  // the session's owner is someone else than this peer
    Requester req(s.path(), sample());
    std::string why;
    EXPECT_EQ(acceptOne(s, why), nullptr);
    EXPECT_EQ(why, "refused a requester of another user");
    EXPECT_FALSE(req.result.get());
    EXPECT_EQ(req.error, "refused: the session belongs to another user");
}

TEST(Session, MalformedRequestsAreRefused) {
    struct Case {
        const char* what;
        wire::Frame type;
        std::string payload;
    };
    // The payload is a kind byte followed by fields that each end in NUL, so the lengths are given
    // explicitly. The 6 bytes of "\x01/p\0/c" are kind 1, a complete "/p" and a "/c" whose
    // terminator is absent.
    const Case cases[] = {
        {"not a request frame", wire::Frame::Output, wire::encode(sample())},
        {"unknown kind", wire::Frame::Request, std::string("\x09/p\0/c\0", 7)},
        {"unterminated field", wire::Frame::Request, std::string("\x01/p\0/c", 6)},
        {"no working directory", wire::Frame::Request, std::string("\x01/p\0", 4)},
    };
    // One server takes all the cases, which also shows that refusing a requester leaves it able to
    // accept the next.
    SessionServer s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, s.path().c_str());
        // Connecting and sending before accept() works on a single thread, since the kernel queues
        // the connection and its data.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_TRUE(wire::send(fd, c.type, c.payload));
        std::string why;
        EXPECT_EQ(acceptOne(s, why), nullptr);
        EXPECT_EQ(why, "a requester sent no valid request");
        wire::Frame t{};
        std::string answer;
        EXPECT_TRUE(wire::receive(fd, t, answer, 1000, 1000));
        EXPECT_EQ(t, wire::Frame::Error);
        ::close(fd);
    }
}

// Requesters that connect and send nothing (or not all of it) neither stall the PC nor hold
// up the requests behind them: the whole request is served at once, and they are dropped,
// with an answer saying why, once their time is up.
TEST(Session, IdleRequestersStallNothingAndAreDropped) {
    SessionServer s;
    int idle[3];
    for (int& fd : idle) {
        fd = connectTo(s.path());
        ASSERT_GE(fd, 0);
    }
    ASSERT_EQ(::send(idle[2], "Q\x40\0\0\0/p", 7, 0), 7);  // a frame cut short
    int whole = connectTo(s.path());
    ASSERT_GE(whole, 0);
    ASSERT_TRUE(wire::send(whole, wire::Frame::Request, wire::encode(sample())));
    std::string why;
    auto peer = s.accept(&why);  // one call: nothing waits for the idle ones
    ASSERT_NE(peer, nullptr) << why;
    EXPECT_EQ(peer->request(), sample());
    EXPECT_EQ(firstAnswer(whole, 5000), wire::Frame::Accepted) << "a whole request is taken at once";
    for (int fd : idle) {
        std::optional<wire::Frame> answer;
        for (int i = 0; i < 500 && !answer; ++i) {
            s.accept(&why);
            answer = firstAnswer(fd, 10);
        }
        EXPECT_EQ(answer, wire::Frame::Error) << "dropped with an answer";
        ::close(fd);
    }
    ::close(whole);
}

// Connections are taken at every wait of the PC, whatever program waits: the requester
// learns at once that its request is taken, and it is carried out when the foreground asks.
TEST(Session, RequestsAreTakenAtAnyWaitOfThePc) {
    SessionServer s;
    Machine m;
    m.addWaitService(&s);
    int fd = connectTo(s.path());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wire::send(fd, wire::Frame::Request, wire::encode(sample())));
    std::optional<wire::Frame> answer;
    for (int i = 0; i < 500 && !answer; ++i) {
        m.script().call([](Machine&) {});
        m.idle();  // a pop-up waiting for a key, say
        answer = firstAnswer(fd, 10);
    }
    EXPECT_EQ(answer, wire::Frame::Accepted);
    m.removeWaitService(&s);
    std::string why;
    auto peer = s.accept(&why);
    ASSERT_NE(peer, nullptr) << why;
    EXPECT_EQ(peer->request(), sample());
    ::close(fd);
}

// A session that takes nothing (stopped: its backlog queues connections, then is full)
// is given up on within a few seconds, with a message saying so.
TEST(Session, ARequesterGivesUpOnASessionThatDoesNotAnswer) {
    char tmpl[] = "/tmp/vpc-silent-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "backlog full" : "connection queued");
        std::string path = dir + (full ? "/full" : "/queued");
        int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 0), 0);
        std::vector<int> queued;
        for (int fd; full && queued.size() < 64 && (fd = connectTo(path)) >= 0;) queued.push_back(fd);
        std::string error;
        EXPECT_FALSE(runInSession(path, sample(), 1, error));
        EXPECT_NE(error.find("did not answer within 3 seconds (is it stopped?)"), std::string::npos) << error;
        for (int fd : queued) ::close(fd);
        ::close(listener);
    }
    std::filesystem::remove_all(dir);
}

// A directory like a session's, with a socket bound in it; `listening` keeps it served.
int fakeSession(const std::string& dir, bool listening, time_t age) {
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, (dir + "/socket").c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Closing a bound socket leaves its file in place, which is the state a crashed session leaves
    // behind: the path exists but nobody answers.
    if (listening) EXPECT_EQ(::listen(fd, 1), 0);
    else ::close(fd);
    // Set after bind(), because creating the socket file renews the directory's modification time.
    timeval t[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
    utimes(dir.c_str(), t);
    return listening ? fd : -1;
}

TEST(Session, DirectoriesOfDeadSessionsAreSweptAway) {
    char tmpl[] = "/tmp/vpc-sweep-XXXXXX";
    std::string base = mkdtemp(tmpl);
    // Copied into strings, since setenv and unsetenv may invalidate the pointers getenv returned.
    std::string savedTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string savedRuntime = runtime ? runtime : "";
    setenv("TMPDIR", base.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    // Only this directory is old, unserved and named with the prefix "vpc-". Each of the next
    // three differs in one point: one is still listening, one has age 0, one has another name.
    fakeSession(base + "/vpc-dead01", false, 60);
    int live = fakeSession(base + "/vpc-live01", true, 60);
    fakeSession(base + "/vpc-young1", false, 0);
    fakeSession(base + "/other-dead", false, 60);
    {
        // Creating the server triggers the sweep; its own directory must land in `base` too, which
        // the first check confirms.
        SessionServer s;
        EXPECT_EQ(s.path().rfind(base + "/vpc-", 0), 0u) << s.path();
        EXPECT_FALSE(std::filesystem::exists(base + "/vpc-dead01")) << "a crashed session's directory";
        EXPECT_TRUE(std::filesystem::exists(base + "/vpc-live01/socket")) << "a running session";
        EXPECT_TRUE(std::filesystem::exists(base + "/vpc-young1/socket")) << "one that may be starting";
        EXPECT_TRUE(std::filesystem::exists(base + "/other-dead/socket")) << "not named like ours";
    }
    ::close(live);
    // The environment belongs to the whole process, so later tests would otherwise create their
    // servers under the removed `base`. A variable that was unset or empty before ends up unset.
    if (savedTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", savedTmp.c_str(), 1);
    if (!savedRuntime.empty()) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    std::filesystem::remove_all(base);
}

// A session that takes no connections (its backlog full: a pop-up open, or stopped) is
// still seen to run, and no later start waits for it: its lock says it lives. A directory
// without a lock (an older version's) is asked without waiting.
TEST(Session, TheSweepNeverWaitsForASessionThatTakesNothing) {
    char tmpl[] = "/tmp/vpc-sweep-XXXXXX";
    std::string base = mkdtemp(tmpl);
    struct Fake {
        std::string dir;
        bool lockHeld;  // else no lock file at all
    };
    const Fake fakes[] = {{base + "/vpc-busy01", true}, {base + "/vpc-oldver", false}};
    std::vector<int> open;
    for (const Fake& f : fakes) {
        int listener = fakeSession(f.dir, true, 60);
        ASSERT_EQ(::listen(listener, 0), 0);
        open.push_back(listener);
        for (int fd; open.size() < 200 && (fd = connectTo(f.dir + "/socket")) >= 0;) open.push_back(fd);
        if (f.lockHeld) {
            int lock = ::open((f.dir + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
            open.push_back(lock);
        }
        timeval t[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
        utimes(f.dir.c_str(), t);
    }
    // A dead session's directory with its lock file left behind.
    fakeSession(base + "/vpc-dead02", false, 0);
    ::close(::open((base + "/vpc-dead02/lock").c_str(), O_RDWR | O_CREAT, 0600));
    timeval t[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    utimes((base + "/vpc-dead02").c_str(), t);

    // Started in a child, so that a sweep that waits shows as one that never ends.
    pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", base.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        { SessionServer s; }
        _exit(0);
    }
    int status = -1;
    for (int i = 0; i < 2000 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the sweep waited for a session that takes nothing";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(base + "/vpc-busy01/socket")) << "a running session";
    EXPECT_TRUE(std::filesystem::exists(base + "/vpc-oldver/socket")) << "a running session of an older version";
    EXPECT_FALSE(std::filesystem::exists(base + "/vpc-dead02")) << "a dead session, lock file and all";
    for (int fd : open) ::close(fd);
    std::filesystem::remove_all(base);
}

TEST(Session, UnreachableSessionIsAnError) {
    std::string error;
    // Connecting to a path that does not exist must give an empty result with a message, not
    // something that could pass for an exit code.
    EXPECT_FALSE(runInSession("/nonexistent/vpc/socket", sample(), 1, error));
    EXPECT_NE(error.find("cannot reach the session"), std::string::npos) << error;
}

}  // namespace
}  // namespace pc::host
