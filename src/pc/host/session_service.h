// The session served from the foreground's loop: requests are EXECed there, as children of
// the foreground, with their console output relayed to the requester.
#pragma once
#include <memory>
#include <vector>

#include <string>
#include <string_view>
#include "pc/host/foreground.h"
#include "pc/host/session.h"

namespace pc::host {

class SessionService : public ForegroundService {
public:
    explicit SessionService(SessionServer& server) : server_(server) {}
    void fds(std::vector<int>& out) override;
    void serve(Machine& m) override;

private:
    SessionServer& server_;
    std::vector<std::unique_ptr<SessionPeer>> sending_;  // answered, output still queued
};

// The text of a Memory or Directory request on this machine; returns the exit code (with
// `error` set when not 0).
int listingOf(Machine& m, const SessionRequest& r, std::string& out, std::string& error);

// Carries out one request on the machine and answers it.
void handleSessionRequest(Machine& m, SessionPeer& peer);

// The whole session: a socket named by VPC_SESSION in the shell's environment, the shell as
// the foreground serving it. Returns the shell's exit status; socket and directory are gone
// when it returns.
// `before`: text already on the PC's screen (console lines printed before the shell), shown
// first so that it stays above the shell's prompt.
int runShellSession(Machine& m, const std::string& shell, std::string_view before = {});

}  // namespace pc::host
