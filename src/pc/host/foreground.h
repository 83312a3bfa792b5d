// The foreground program: the user's shell in a pseudo-terminal sized to the PC screen (made
// the display's size, following every resize), its
// screen mirrored into video memory, fed the keys it reads through INT 16h. The PC's current
// drive and directory follow the working directory of the pty's foreground process, so a
// program popping up over it starts where the user is. It runs only
// while it is the running program; nothing of it moves while another entry runs.
#pragma once
#include <sys/types.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos/program.h"
#include "pc/host/vterm_screen.h"

namespace pc::host {

// Something the foreground's loop serves between keys and output, as a shell serves its
// prompt: e.g. a session socket whose requests are EXECed from here, never from inside an
// interrupt or the machine's poll.
class ForegroundService {
public:
    virtual ~ForegroundService() = default;
    // Descriptors the loop's idle waits on for this service.
    virtual void fds(std::vector<int>& out) = 0;
    // Called on each pass of the loop, after the idle wait.
    virtual void serve(Machine& m) = 0;
};

class Foreground {
public:
    // `shell` is the program to run in the pty (a path, or a name looked up in PATH).
    Foreground(Machine& m, std::string shell);
    ~Foreground();  // hangs up and reaps the child if it still runs
    Foreground(const Foreground&) = delete;
    Foreground& operator=(const Foreground&) = delete;

    // Creates the pty and starts the shell in it; throws std::runtime_error with a message
    // saying what failed (no pty, the shell cannot be run).
    void start();
    // Runs until the shell ends; returns its exit status (128 + signal if killed).
    int run();

    void addService(ForegroundService* s) { services_.push_back(s); }
    // An environment variable for the shell (set before start()), e.g. the session socket.
    void setChildEnvironment(std::string name, std::string value) {
        childEnv_.emplace_back(std::move(name), std::move(value));
    }
    pid_t pid() const { return pid_; }
    int masterFd() const { return master_; }
    VtermScreen& screen() { return *vt_; }

    // One pass of the loop without waiting: keys to the child, its output into video
    // memory. Returns false once the child has ended and its output is drained.
    bool step();
    // Feeds child output as if read from the pty (the mirror's input) and mirrors it.
    void feed(std::string_view bytes);

private:
    void deliverKeys();
    void pasteBracket(bool pasted);  // the child's paste markers around pasted keys
    bool readChild();
    void writeChild();
    void mirror();
    void adoptDisplaySize();
    void followScreenSize();
    void followDirectory();
    bool reap();

    Machine& m_;
    std::string shell_;
    std::unique_ptr<VtermScreen> vt_;
    int rows_ = 25, cols_ = 80;
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    bool eof_ = false;
    std::string toChild_;
    std::vector<char> readBuf_;  // what one read of the child's output takes
    std::vector<ForegroundService*> services_;
    std::vector<std::pair<std::string, std::string>> childEnv_;
    bool inPaste_ = false;  // the child has been given a paste's start and not yet its end
    std::string hostDir_;   // the foreground process's working directory last seen
    std::string dosDir_;    // the PC's directory it gave (empty: no drive reaches it)
};

// The foreground as a DOS program: what DOS starts as its command interpreter.
class ShellProgram : public dos::Program {
public:
    explicit ShellProgram(std::string shell) : shell_(std::move(shell)) {}
    int main(Machine& m, dos::ProgramContext& ctx) override;

private:
    std::string shell_;
};

}  // namespace pc::host
