/*
 * Exercises the socket link between a session and its requesters without booting a PC. The test
 * itself plays the session: it accepts a peer, reads the request and answers with output followed
 * by an exit code, or with a failure. The other end is runInSession on a second thread, or a raw
 * socket where the frames must be malformed. Other tests cover the socket's directory: its
 * permissions, its removal with the server, and the sweep of leftovers when a new server is
 * created.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <future>

#include "pc/host/session.h"
#include "pc/host/session_wire.h"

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

// Returns null both when nobody connects within five seconds and when the requester is refused;
// only a refusal has a reason to put in `why`.
std::unique_ptr<SessionPeer> acceptOne(SessionServer& s, std::string& why) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return nullptr;
    return s.accept(&why);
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

TEST(Session, UnreachableSessionIsAnError) {
    std::string error;
    // Connecting to a path that does not exist must give an empty result with a message, not
    // something that could pass for an exit code.
    EXPECT_FALSE(runInSession("/nonexistent/vpc/socket", sample(), 1, error));
    EXPECT_NE(error.find("cannot reach the session"), std::string::npos) << error;
}

}  // namespace
}  // namespace pc::host
