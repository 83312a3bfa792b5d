// A private tmux server for end-to-end tests: its socket in a temporary directory, a low
// escape-time, keys sent by name and the pane read back as text.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command, returns its standard output; `rc` gets the exit status.
inline std::string run(const std::string& cmd, int* rc = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline bool haveTmux() {
    int rc = 0;
    run("command -v tmux >/dev/null 2>&1", &rc);
    return rc == 0;
}

class TmuxSession {
public:
    // Starts `command` (run by sh) in a detached session of the given size.
    TmuxSession(const std::string& command, int cols = 100, int rows = 30) {
        char tmpl[] = "/tmp/vpc-e2e-XXXXXX";
        dir_ = mkdtemp(tmpl);
        sock_ = dir_ + "/sock";
        tmux("-f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
             shellQuote(command));
        tmux("set -g escape-time 10");
        tmux("set -g remain-on-exit on");
    }
    ~TmuxSession() {
        tmux("kill-server");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    const std::string& dir() const { return dir_; }
    std::string tmux(const std::string& args) const {
        return run("tmux -S " + shellQuote(sock_) + " " + args + " 2>&1");
    }
    void keys(const std::string& names) const { tmux("send-keys -t t " + names); }
    void type(const std::string& text) const { tmux("send-keys -t t -l " + shellQuote(text)); }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    std::string panePid() const {
        std::string s = tmux("display -p -t t '#{pane_pid}'");
        return s.substr(0, s.find('\n'));
    }
    bool alternateOn() const { return tmux("display -p -t t '#{alternate_on}'").rfind("1", 0) == 0; }
    // A mouse report as a terminal sends it (SGR, 1-based cell): a left press or release.
    void mouse(bool press, int row, int col) const {
        std::string report = "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + (press ? "M" : "m");
        std::string hex;
        char byte[4];
        for (unsigned char c : report) {
            std::snprintf(byte, sizeof byte, "%02x ", c);
            hex += byte;
        }
        tmux("send-keys -t t -H " + hex);
    }
    // Where the pane shows its cursor, and whether it shows it: "column,row,visible" (0-based).
    std::string cursor() const {
        std::string s = tmux("display -p -t t '#{cursor_x},#{cursor_y},#{cursor_flag}'");
        return s.substr(0, s.find('\n'));
    }
    bool waitForCursor(const std::string& want, int timeoutMs = 8000) const {
        return waitUntil([&](const std::string&) { return cursor() == want; }, timeoutMs);
    }
    // Waits until the pane's text and cursor stay the same for a moment (output has ended).
    bool waitForStill(int timeoutMs = 8000) const {
        std::string last;
        int same = 0;
        return waitUntil(
            [&](const std::string& s) {
                std::string now = s + cursor();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 4;
            },
            timeoutMs);
    }

    // Waits until the pane shows `text` (at least `times` times); false on timeout.
    bool waitFor(const std::string& text, int times = 1, int timeoutMs = 8000) const {
        return waitUntil(
            [&](const std::string& s) {
                int n = 0;
                for (size_t p = s.find(text); p != std::string::npos; p = s.find(text, p + 1)) ++n;
                return n >= times;
            },
            timeoutMs);
    }
    // Waits until a whole line of the pane is `line` (trailing blanks aside): "rc=0" is not
    // taken from "dir-rc=0" printed earlier.
    bool waitForLine(const std::string& line, int timeoutMs = 8000) const {
        return waitUntil(
            [&](const std::string& s) {
                std::istringstream in(s);
                for (std::string l; std::getline(in, l);) {
                    l.erase(l.find_last_not_of(' ') + 1);
                    if (l == line) return true;
                }
                return false;
            },
            timeoutMs);
    }
    // Waits until the pane matches `re`; returns its first group (the whole match when it
    // has none), or "" on timeout.
    std::string waitForMatch(const std::regex& re, int timeoutMs = 8000) const {
        std::string found;
        waitUntil(
            [&](const std::string& s) {
                std::smatch m;
                if (!std::regex_search(s, m, re)) return false;
                found = m[m.size() > 1 ? 1 : 0];
                return true;
            },
            timeoutMs);
        return found;
    }

    // Waits until the pane shows exactly `shown` again.
    bool waitForScreen(const std::string& shown, int timeoutMs = 8000) const {
        return waitUntil([&](const std::string& now) { return now == shown; }, timeoutMs);
    }
    // Leaves the editor on a changed text (Ctrl+K Ctrl+Q), answering its save question.
    void leaveEditor(const std::string& answer) const {
        keys("C-k C-q");
        waitFor("Save it?", 1, 3000);
        type(answer);
    }

private:
    template <class Pred>
    bool waitUntil(Pred done, int timeoutMs) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (done(screen())) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string dir_, sock_;
};

// The pane command that starts MORVA resident in `work` with the user's shell as the PC's
// session (prompt "pc$ "), `env` the PC's settings and `args` MORVA's options, and says
// "morva-rc=<status>" when it ends.
inline std::string residentCommand(const std::string& work, const std::string& env, const std::string& args) {
    return "cd " + shellQuote(work) + "; env PS1='pc$ ' VPC_SHELL=/bin/sh " + env + " " +
           shellQuote(std::string(MORVA_BIN_DIR) + "/morva") + " " + args + "; echo morva-rc=$?";
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The contents of the host file `path` once it is there (given a moment to be written whole);
// "" when it has not come within `timeoutMs`.
inline std::string waitForFile(const std::string& path, int timeoutMs = 8000) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (std::filesystem::exists(path)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return readFile(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

}  // namespace e2e
