// The session socket: how programs started in the shell inside a running PC reach that PC.
// The server lives in a directory only the user can enter; every connection's peer must be
// the session's user. A request names a program (with its arguments and working directory)
// to run as a child of the foreground, asks for the PC's memory map or a directory listing,
// or runs the key viewer on the session's own keyboard; the answer is the program's console
// output and its exit code.
#pragma once
#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace pc::host {

// Names the session's socket in the environment of the programs run inside it.
constexpr char kSessionVariable[] = "VPC_SESSION";

struct SessionRequest {
    // Keys: the key viewer, run in the session's PC so that it sees the keys as that PC gets
    // them from the terminal (the PC escape key's letters included).
    enum class Kind : uint8_t { Run = 1, Memory = 2, Directory = 3, Keys = 4 };
    Kind kind = Kind::Run;
    std::string program;            // Run: host path of the program; its file name picks it
    std::string cwd;                // the requester's host working directory
    std::vector<std::string> args;  // Run: its arguments; Directory: at most one path
    bool operator==(const SessionRequest&) const = default;
};

// One accepted, checked connection and its request. Answers are queued and sent as the
// requester takes them (`pump`), so a requester that reads slowly never stalls the PC.
class SessionPeer {
public:
    SessionPeer(int fd, SessionRequest r);
    ~SessionPeer();
    SessionPeer(const SessionPeer&) = delete;
    SessionPeer& operator=(const SessionPeer&) = delete;

    const SessionRequest& request() const { return request_; }
    // Console output for the requester; false once it has gone (the request still runs).
    bool output(std::string_view bytes);
    void finish(int exitCode);            // the last answer: the exit code
    void fail(std::string_view message);  // the last answer: the request could not run
    bool answered() const { return answered_; }
    // The requester has gone (its end of the socket closed: it ended, however). Never waits.
    // Nothing follows a request on the wire: stray bytes are read and dropped.
    bool requesterGone();

    // Sends what the socket takes now. True while something is left to send to a requester
    // that is still there.
    bool pump();
    // Sends everything, waiting at most `timeoutMs`; false when it could not.
    bool drain(int timeoutMs);
    int fd() const { return fd_; }

private:
    void queue(char type, std::string_view payload);
    int fd_;
    SessionRequest request_;
    std::string outbox_;
    bool gone_ = false;
    bool answered_ = false;
};

// The session's socket. Connections are taken at every wait of the PC (as a WaitService),
// whatever program waits: each request is read as its bytes come, never waiting for them,
// and acknowledged once it is whole; one not whole within a second is dropped. The requests
// are then carried out when the foreground program waits (accept()). A directory's lock
// file, locked while the session lives, tells later sessions that it is not stale.
class SessionServer : public WaitService {
public:
    // Creates the private directory (mode 0700) under $XDG_RUNTIME_DIR, else $TMPDIR, else
    // /tmp, and listens in it. `owner` is the only uid let in. Throws std::runtime_error.
    explicit SessionServer(uid_t owner);
    SessionServer();            // owner: this process's effective user
    ~SessionServer() override;  // closes and removes the socket and its directory
    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    const std::string& path() const { return path_; }  // the value of VPC_SESSION
    int fd() const { return fd_; }                     // readable when a requester waits

    // Takes the connections waiting and reads what their requests sent so far. Never blocks.
    void fds(std::vector<int>& out) override;
    void serve() override;

    // The next whole request, or nullptr when none is (`why` then says why none is, or which
    // requester was refused since the last call). Never blocks.
    std::unique_ptr<SessionPeer> accept(std::string* why = nullptr);

    // Removes the socket and directory now (also safe to call again from the destructor).
    void remove();

private:
    struct Arriving {
        int fd;
        std::string bytes;  // the request frame so far
        std::chrono::steady_clock::time_point deadline;
    };
    void takeConnections();
    // Reads what came; true once the connection is done with (queued, refused or gone).
    bool readRequest(Arriving& a);
    void refuse(int fd, const char* answer, const char* why);

    uid_t owner_;
    int fd_ = -1;
    int lock_ = -1;
    std::string dir_, path_, lockPath_;
    std::vector<Arriving> arriving_;
    std::deque<std::unique_ptr<SessionPeer>> ready_;
    std::string refused_;  // why the last requester was refused, until accept() says it
};

// Sends a request to the session whose socket is `socketPath`, copies its output to `outFd`
// and returns the exit code; nullopt with `error` set when the session cannot be reached,
// is not this user's, refused the request, or does not take it within a few seconds (a
// stopped session). Once taken, the request may wait for its turn as long as it must.
std::optional<int> runInSession(const std::string& socketPath, const SessionRequest& request, int outFd,
                                std::string& error);

// For a program of this project: inside a session (VPC_SESSION set) it runs there, with
// this executable as the program, the working directory and argv[1..]; returns its exit
// code (1 after a message on stderr naming `name` when the session cannot run it).
// nullopt outside a session: the caller boots its own PC.
std::optional<int> runInEnclosingSession(int argc, char** argv, const char* name);

}  // namespace pc::host
