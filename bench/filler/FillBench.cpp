// The form filler's host, reported as ratios against runs of the same process:
//   fill of a 30-field form, store of 10,000 identities / store of 10      (target <= 3)
//   quenby-fill from start to its first status reply / qbcrypt on an empty file, from
//   start to exit                                                          (target <= 2)
// The host finds its first request waiting in its input, as a browser writes it right
// after the start; ending the host after the reply is not timed.
// Identities have 10 fields. The host keeps a store loaded while its file is
// unchanged; FillAfterChange shows the price of a store that changed before every
// request (the host loads it anew each time), for information.
// Run: build/bin/fill_bench   (stores and a hive are made in $TMPDIR)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchStores.h"
#include "Clock.h"
#include "Framing.h"
#include "Host.h"
#include "Json.h"
#include "RatioReporter.h"
#include "StoreFiles.h"

extern char** environ;

namespace {

using fillhost::Json;

const char* const kKeys[] = {"First name", "Last name", "E-mail",  "Phone",   "Street",
                             "Zip",        "City",      "Country", "Company", "Birthday"};

void UseStoreOf(std::int64_t n) {
    qbbench::UseIdentityStore("fill-" + std::to_string(n), n, 10, [](std::int64_t i, int f) {
        const std::string number = std::to_string(i);
        const std::string values[] = {"Anna " + number, "Berg",        "anna" + number + "@a.org",
                                      "+49 30 1234567", "Hauptstr. 1", "10115",
                                      "Berlin",         "Germany",     "Berg & Co",
                                      "1980-01-02"};
        return std::make_pair(std::string(kKeys[f]), values[f]);
    });
}

Json Field(int position, const std::string& name, const std::string& label,
           const std::string& autocomplete = "") {
    return {{"ref", std::to_string(position)},
            {"tag", "input"},
            {"type", "text"},
            {"name", name},
            {"label", label},
            {"autocomplete", autocomplete},
            {"position", position}};
}

// A sign-up and delivery form of 30 fields: some with autocomplete, most described by
// name and label only, a country list, and fields that match nothing.
Json Form() {
    const char* const named[][2] = {
        {"vorname", "Vorname"},
        {"nachname", "Nachname"},
        {"mail", "E-Mail-Adresse"},
        {"mail2", "E-Mail wiederholen"},
        {"tel", "Telefon"},
        {"strasse", "Straße"},
        {"plz", "PLZ"},
        {"ort", "Ort"},
        {"firma", "Firma"},
        {"geb", "Geburtsdatum"},
        {"coupon", "Gutscheincode"},
        {"note", "Anmerkung"},
        {"floor", "Etage"},
        {"gift", "Geschenkverpackung"},
        {"ref", "Wie fanden Sie uns?"},
        {"nick", "Spitzname"},
        {"pet", "Haustier"},
        {"color", "Lieblingsfarbe"},
        {"fax", "Fax"},
        {"vat", "USt-IdNr."},
        {"dept", "Abteilung"},
        {"room", "Raum"},
        {"code", "Kundennummer"},
        {"newsletter", "Newsletter"},
    };
    Json fields = Json::array();
    int position = 0;
    for (const auto& [name, label] : named) {
        fields.push_back(Field(position++, name, label));
    }
    for (const char* token :
         {"given-name", "family-name", "email", "postal-code", "address-level2"}) {
        fields.push_back(Field(position++, std::string("ship-") + token, "", token));
    }
    Json country = Field(position++, "land", "Land");
    country["tag"] = "select";
    country.erase("type");
    country["options"] = Json::array();
    const char* const countries[][2] = {
        {"AT", "Österreich"}, {"CH", "Schweiz"}, {"DE", "Deutschland"}, {"FR", "Frankreich"}};
    for (const auto& [value, text] : countries) {
        country["options"].push_back({{"value", value}, {"text", text}});
    }
    fields.push_back(country);
    return fields;
}

std::string FillRequest() {
    static const std::string request =
        Json{{"id", 1}, {"request", "fill"}, {"identity", "Identity 5"}, {"fields", Form()}}.dump();
    return request;
}

// One fill: false unless the reply holds fills.
bool Fill(fillhost::Host& host) {
    const Json reply = Json::parse(host.HandleMessage(FillRequest()), nullptr, false);
    return reply.is_object() && reply.contains("result") && !reply["result"]["fills"].empty();
}

void BM_Fill(benchmark::State& state) {
    UseStoreOf(state.range(0));
    fillhost::SteadyClock clock;
    fillhost::Host host(clock);
    for (auto _ : state) {
        if (!Fill(host)) {
            state.SkipWithError("the fill request failed");
            return;
        }
    }
}

void BM_FillAfterChange(benchmark::State& state) {
    UseStoreOf(state.range(0));
    const std::string store = store::StorePathFor("identity");
    fillhost::SteadyClock clock;
    fillhost::Host host(clock);
    timespec when[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    for (auto _ : state) {
        state.PauseTiming();
        ++when[1].tv_nsec;  // a new modification time: the store changed
        ::utimensat(AT_FDCWD, store.c_str(), when, 0);
        state.ResumeTiming();
        if (!Fill(host)) {
            state.SkipWithError("the fill request failed");
            return;
        }
    }
}

std::string BinFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Starts program with args, standard input from `in` (or /dev/null) and standard
// output into `out` (or /dev/null); the process id, or -1.
pid_t Start(const std::string& program, std::vector<std::string> args, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (out >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

bool Exited(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A host started as a browser starts it, with its first request waiting in its input
// (a browser writes it as soon as the host is started).
struct StartedHost {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

StartedHost StartHostWithStatusRequest(const std::string& program) {
    int toHost[2];
    int fromHost[2];
    StartedHost host;
    if (::pipe2(toHost, O_CLOEXEC) != 0 || ::pipe2(fromHost, O_CLOEXEC) != 0) {
        return host;
    }
    fillhost::WriteFrame(toHost[1], R"({"id":1,"request":"status"})");
    host.pid = Start(program, {}, toHost[0], fromHost[1]);
    ::close(toHost[0]);
    ::close(fromHost[1]);
    host.input = toHost[1];
    host.output = fromHost[0];
    return host;
}

// Ends the host by closing its input, as a browser does; true when it ended well.
bool EndHost(StartedHost& host) {
    ::close(host.input);
    ::close(host.output);
    return Exited(host.pid);
}

// Timed from the start of the process to its status reply; ending it is not timed.
void BM_HostStartToStatus(benchmark::State& state) {
    UseStoreOf(10);
    const std::string program = BinFolder() + "/quenby-fill";
    for (auto _ : state) {
        StartedHost host = StartHostWithStatusRequest(program);
        const fillhost::Frame reply = fillhost::ReadFrame(host.output);
        state.PauseTiming();
        const bool ended = EndHost(host);
        state.ResumeTiming();
        if (!ended || reply.status != fillhost::Frame::Status::Message ||
            reply.message.find("\"result\"") == std::string::npos) {
            state.SkipWithError("quenby-fill gave no status reply");
            return;
        }
    }
}

void BM_QbcryptEmptyFile(benchmark::State& state) {
    const std::string program = BinFolder() + "/qbcrypt";
    const std::string empty = (qbbench::BenchRoot() / "empty").string();
    const std::string out = (qbbench::BenchRoot() / "empty.out").string();
    std::fclose(std::fopen(empty.c_str(), "w"));
    for (auto _ : state) {
        if (!Exited(Start(program, {empty, out}, -1, -1))) {
            state.SkipWithError("qbcrypt failed");
            return;
        }
    }
}

BENCHMARK(BM_Fill)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FillAfterChange)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostStartToStatus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QbcryptEmptyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qbbench::UseOwnHive();
    // The machine may be busy with other work that comes and goes: each benchmark runs
    // in repetitions interleaved at random with the others', and the ratios compare
    // medians. Flags given on the command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=9";
    args.insert(args.begin() + 1, {interleave, repetitions});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    qbbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (same run):\n");
    reporter.PrintRatio("fill, 10000 identities vs 10 (medians)", "BM_Fill/10000/real_time_median",
                        "BM_Fill/10/real_time_median", 3.0);
    reporter.PrintRatio("quenby-fill start to status vs qbcrypt start (medians)",
                        "BM_HostStartToStatus/real_time_median",
                        "BM_QbcryptEmptyFile/real_time_median", 2.0);
    benchmark::Shutdown();
    std::filesystem::remove_all(qbbench::BenchRoot());
    return 0;
}
