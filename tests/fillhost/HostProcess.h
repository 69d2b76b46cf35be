// quenby-fill as the browser runs it: another process with its standard input, output
// and error on pipes, spoken to in frames (a 32-bit length, then the message).
//
// Thread: the test's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace qbtest {

class HostProcess {
  public:
    // Starts the built quenby-fill (environment inherited: the test's hive and runtime
    // folder).
    HostProcess();
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    // Writes raw bytes to the host's input.
    void Write(std::string_view bytes);
    // Writes one frame holding message.
    void Send(std::string_view message) { Write(Frame(message)); }
    // The next frame the host writes; nullopt when its output ends, the frame is cut
    // short, or nothing comes within 20 s.
    std::optional<std::string> Reply();
    // Send, then Reply.
    std::optional<std::string> Ask(std::string_view message);

    void CloseInput();
    // Closes the input, waits for the end; exit status (128 + signal when killed).
    int Wait();
    // Everything written to standard output after the last Reply, once the host ended.
    std::string RemainingOutput();
    // Everything the host wrote to standard error (collected while it ran).
    const std::string& Errors() const { return errors_; }

    static std::string Frame(std::string_view message);

  private:
    // Reads exactly count bytes of output into out; false at the end or on time-out.
    bool ReadOutput(std::size_t count, std::string& out);
    void DrainErrors(int timeoutMs);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string errors_;
    std::optional<int> status_;
};

}  // namespace qbtest
