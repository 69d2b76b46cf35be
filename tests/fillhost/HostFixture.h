// Fixture of the host tests: an installation in the temp folder (the settings key,
// Path, a Data folder), a clock the test moves by hand, and a Host in this process
// that the test sends request objects to.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Host.h"
#include "Json.h"
#include "StoreFixture.h"
#include "TestEnvironment.h"

namespace fillhosttest {

using fillhost::Json;
using storetest::Entry;

class FakeClock : public fillhost::Clock {
  public:
    fillhost::TimePoint Now() const override { return now_; }
    void Advance(std::chrono::seconds by) { now_ += by; }

  private:
    fillhost::TimePoint now_{std::chrono::hours(1000)};
};

class HostTest : public qbtest::TempEnvironment {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The whole reply to request (id 1 added when it has none).
    Json Ask(Json request);
    // The reply's result; a failure (and null) when the reply is an error.
    Json Result(Json request);
    // The reply's error text; a failure (and "") when the reply is a result.
    std::string Error(Json request);

    std::string DataPath(const std::string& file) const { return Path("install/Data/" + file); }
    std::string InstallPath() const { return Path("install"); }
    void PutIdentities(const std::vector<Entry>& entries) const;
    void PutPasscards(const std::vector<Entry>& entries) const;
    std::vector<Entry> StoredPasscards() const;
    // The master password record as the password dialogs store it.
    static void SetPassword(const std::string& password, bool prompt);

    FakeClock clock_;
    std::unique_ptr<fillhost::Host> host_;
};

// A field descriptor of an <input>.
Json Input(const std::string& ref, const std::string& type, const std::string& name,
           const std::string& autocomplete = "");

}  // namespace fillhosttest
