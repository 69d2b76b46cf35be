#include "HostFixture.h"

#include <filesystem>

#include "EntryMap.h"
#include "Settings.h"
#include "StoreFiles.h"
#include "StoreLock.h"

namespace fillhosttest {

void HostTest::SetUp() {
    TempEnvironment::SetUp();
    // The install folder and its Data folder, registered below as the AppPath Path value.
    std::filesystem::create_directories(root() / "install" / "Data");
    CreateKey("SOFTWARE\\Quenby");
    SetString("SOFTWARE\\Quenby\\AppPath", "Path", InstallPath());
    // Built only after the registry names the install folder.
    host_ = std::make_unique<fillhost::Host>(clock_);
}

void HostTest::TearDown() {
    host_.reset();
    TempEnvironment::TearDown();
}

Json HostTest::Ask(Json request) {
    if (!request.contains("id")) {
        // Requests without an id get id 1, so the reply always has one to echo.
        request["id"] = 1;
    }
    const std::string reply = host_->HandleMessage(request.dump());
    return Json::parse(reply);
}

Json HostTest::Result(Json request) {
    const Json reply = Ask(request);
    // A missing result fails the test but returns null Json, so the calling test can go on.
    EXPECT_TRUE(reply.contains("result")) << request.dump() << "\n -> " << reply.dump();
    return reply.contains("result") ? reply["result"] : Json();
}

std::string HostTest::Error(Json request) {
    const Json reply = Ask(request);
    EXPECT_TRUE(reply.contains("error")) << request.dump() << "\n -> " << reply.dump();
    return reply.contains("error") ? reply["error"].get<std::string>() : std::string();
}

void HostTest::PutIdentities(const std::vector<Entry>& entries) const {
    EntryMap map;
    storetest::Fill(map, entries);
    // Written while the store's lock is held.
    store::SaveStore(store::StoreLock(store::StorePathFor("identity")), map);
}

void HostTest::PutPasscards(const std::vector<Entry>& entries) const {
    EntryMap map;
    storetest::Fill(map, entries);
    store::SaveStore(store::StoreLock(store::StorePathFor("Passcards")), map);
}

std::vector<Entry> HostTest::StoredPasscards() const {
    EntryMap map;
    store::LoadStore(store::StorePathFor("Passcards"), map);
    return storetest::Enumerate(map);
}

void HostTest::SetPassword(const std::string& password, bool prompt) {
    ASSERT_TRUE(SavePassword(password, prompt));
}

Json Input(const std::string& ref, const std::string& type, const std::string& name,
           const std::string& autocomplete) {
    Json field = {{"ref", ref}, {"tag", "input"}, {"type", type}, {"name", name}};
    if (!autocomplete.empty()) {
        field["autocomplete"] = autocomplete;
    }
    return field;
}

}  // namespace fillhosttest
