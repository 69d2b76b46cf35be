/*
 * Tests a Windows-style registry API backed by an SQLite hive file, which the fixture's temporary
 * folder holds as registry.db. Values keep their exact bytes and sizes, key and value names match
 * without regard to case while keeping the first spelling, HKEY_CLASSES_ROOT maps onto
 * SOFTWARE\Classes, and handles enforce their access rights and go stale when their key is
 * deleted. Hives that are read-only, broken, open to other users or owned by them are refused,
 * with registry::HiveProblem() saying why. registry::ResetHive() drops the open hive so the next
 * call reads the file again; tests call it after changing the file or the environment, and before
 * forking.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "TestEnvironment.h"
#include "registry/Registry.h"

namespace {

class RegistryTest : public qbtest::TempEnvironment {
  protected:
    // Creates or opens the key under HKEY_LOCAL_MACHINE with full access; a failure is recorded,
    // but the test goes on.
    HKEY Create(const char* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Returns the status, so tests can expect failures as well as success.
    static LSTATUS Open(const char* path, REGSAM access, HKEY* key) {
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, key);
    }
};

TEST_F(RegistryTest, StoresExactBytesAndSizesOfBothTypes) {
    HKEY key = Create("SOFTWARE\\Quenby");
    // A REG_SZ keeps the size its writer gave, also without a terminating zero.
    const char record[] = {'\x01', '+', '?', '\0'};
    // The size 4 counts the trailing zero, and ReadRaw must give back all four bytes.
    ASSERT_EQ(RegSetValueExA(key, "AppValue", 0, REG_SZ, reinterpret_cast<const BYTE*>(record), 4),
              ERROR_SUCCESS);
    // Two bytes and no terminator: reading gives back exactly "ab".
    ASSERT_EQ(RegSetValueExA(key, "NoZero", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 2),
              ERROR_SUCCESS);
    const DWORD dw = 0x2B;
    ASSERT_EQ(RegSetValueExA(key, "SetChar", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);

    bool found = false;
    DWORD type = 0;
    // Key path and value name are both given in a different case from the one they were written
    // in, and the value is still found.
    EXPECT_EQ(ReadRaw("software\\QUENBY", "appvalue", &found, &type), std::string(record, 4));
    EXPECT_TRUE(found);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(ReadRaw("SOFTWARE\\Quenby", "NoZero"), "ab");
    // A DWORD comes back as its four bytes as they lie in memory.
    EXPECT_EQ(ReadRaw("SOFTWARE\\Quenby", "SetChar", &found, &type), std::string("\x2B\0\0\0", 4));
    EXPECT_EQ(type, REG_DWORD);
}

TEST_F(RegistryTest, QueryReportsMissingValuesAndSmallBuffers) {
    HKEY key = Create("SOFTWARE\\Quenby");
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("/opt/q"), 7);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The 7-byte value does not fit in 4 bytes: the call reports ERROR_MORE_DATA, sets size to the
    // 7 bytes needed and leaves the buffer as it was.
    DWORD size = sizeof(buffer);
    EXPECT_EQ(
        RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(buffer[0], 'x') << "buffer untouched";
    size = 0;
    // A missing value is reported the same way whether it is queried or deleted; deleting under
    // another spelling of the name, PATH, works.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "PATH"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseByCharacterAndKeepFirstSpelling) {
    RegCloseKey(Create("SOFTWARE\\\xC3\x84pfel"));  // Äpfel
    HKEY key = nullptr;
    // The first letter is asked for as lowercase ä and the rest in capitals, so case is folded for
    // non-ASCII letters too, character by character.
    ASSERT_EQ(Open("software\\\xC3\xA4PFEL", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY software = nullptr;
    ASSERT_EQ(Open("SOFTWARE", KEY_READ, &software), ERROR_SUCCESS);
    char name[64];
    // cch goes in as the buffer size and comes back as the name's length.
    DWORD cch = sizeof(name);
    // Classes (made with the hive) sorts before Äpfel.
    ASSERT_EQ(RegEnumKeyExA(software, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Enumeration returns the spelling the key was created with, not the one used to open it.
    EXPECT_EQ(std::string(name, cch), "\xC3\x84pfel");
    cch = sizeof(name);
    // SOFTWARE holds only Classes and Äpfel here, so index 2 is past the end.
    EXPECT_EQ(RegEnumKeyExA(software, 2, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(software);
}

TEST_F(RegistryTest, ClassesRootIsSoftwareClasses) {
    HKEY clsid = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &clsid, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(clsid);
    HKEY viaLocalMachine = nullptr;
    // The key created through HKEY_CLASSES_ROOT is found under SOFTWARE\Classes, with {x} matching
    // {X} without regard to case.
    EXPECT_EQ(Open("SOFTWARE\\Classes\\CLSID\\{x}", KEY_READ, &viaLocalMachine), ERROR_SUCCESS);
    RegCloseKey(viaLocalMachine);
}

TEST_F(RegistryTest, DeleteKeyAndTree) {
    RegCloseKey(Create("SOFTWARE\\A\\B\\C"));
    HKEY b = nullptr;
    ASSERT_EQ(Open("SOFTWARE\\A\\B", KEY_ALL_ACCESS, &b), ERROR_SUCCESS);
    RegSetValueExA(b, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B"), ERROR_ACCESS_DENIED)
        << "a key with subkeys is not deleted by RegDeleteKeyA";
    // RegDeleteTreeA removes A with all keys and values below it.
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\A"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(Open("SOFTWARE\\A", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    // The handle to B is still open; once its key is gone, queries through it answer
    // ERROR_KEY_DELETED instead of reading stale data.
    EXPECT_EQ(RegQueryValueExA(b, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(b);
    // Without a subkey name the tree below the handle goes, the key itself stays.
    HKEY x = Create("SOFTWARE\\X\\Y");
    RegCloseKey(x);
    ASSERT_EQ(Open("SOFTWARE\\X", KEY_ALL_ACCESS, &x), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeA(x, nullptr), ERROR_SUCCESS);
    RegCloseKey(x);
    EXPECT_EQ(Open("SOFTWARE\\X", KEY_READ, &x), ERROR_SUCCESS);
    RegCloseKey(x);
    EXPECT_EQ(Open("SOFTWARE\\X\\Y", KEY_READ, &x), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AccessRightsOfHandlesAreEnforced) {
    RegCloseKey(Create("SOFTWARE\\Quenby"));
    HKEY readOnly = nullptr;
    ASSERT_EQ(Open("SOFTWARE\\Quenby", KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    // A closed handle is no longer valid, so closing it again is reported as an error.
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesWriteOpensOnly) {
    RegCloseKey(Create("SOFTWARE\\Quenby"));
    // Dropping the open hive before the chmod makes the next call open the file anew and find it
    // read-only.
    registry::ResetHive();
    ASSERT_EQ(::chmod(Path("registry.db").c_str(), 0400), 0);
    HKEY key = nullptr;
    // The mask 0x2001F is refused on the read-only hive, while KEY_READ still opens the key.
    EXPECT_EQ(Open("SOFTWARE\\Quenby", 0x2001F, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open("SOFTWARE\\Quenby", KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, BrokenHivesFailLikeMissingKeys) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage", std::string(4096, '\x5A')},
        {"truncated sqlite header",
         std::string("SQLite format 3\0", 16) + std::string(100, '\x01')},
    };
    // Each case drops the open hive and overwrites registry.db, so the next call meets the broken
    // bytes; it must fail like a missing key and leave a problem text.
    for (const Case& c : cases) {
        registry::ResetHive();
        qbtest::WriteFile(Path("registry.db"), c.bytes);
        HKEY key = nullptr;
        EXPECT_EQ(Open("SOFTWARE\\Quenby", KEY_READ, &key), ERROR_FILE_NOT_FOUND) << c.what;
        EXPECT_FALSE(registry::HiveProblem().empty()) << c.what;
    }
    // An SQLite database of something else is not a hive either.
    registry::ResetHive();
    // The broken file is removed so that sqlite3_open makes a fresh, valid database, which then
    // holds only an unrelated table.
    std::filesystem::remove(Path("registry.db"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("registry.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    HKEY key = nullptr;
    EXPECT_EQ(Open("SOFTWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(registry::HiveProblem().find("not a registry hive"), std::string::npos);
}

TEST_F(RegistryTest, HiveIsPrivateToTheUser) {
    RegCloseKey(Create("SOFTWARE"));
    struct stat st {};
    // The hive is created by the first Create, with permission bits 0600.
    ASSERT_EQ(::stat(Path("registry.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A folder or file that belongs to another user: as root one is made by giving it
// away; a normal user cannot give files away and takes a system folder instead.
// Returns the path, or "" when this cannot be set up here.
std::string ForeignFolder(const std::string& ours) {
    // As root, the folder is made under the test's root and given to uid and gid 65534; if chown
    // fails, the case cannot be set up.
    if (::geteuid() == 0) {
        std::filesystem::create_directories(ours);
        return ::chown(ours.c_str(), 65534, 65534) == 0 ? ours : std::string();
    }
    struct stat st {};
    // A normal user takes /usr, when it exists and is owned by someone else.
    return ::stat("/usr", &st) == 0 && st.st_uid != ::geteuid() ? "/usr" : std::string();
}

TEST_F(RegistryTest, HiveThatOtherUsersControlIsNotUsedAndTheProblemSaysWhy) {
    struct Case {
        const char* what;
        // Lays out the case under `root`; returns the hive path to use ("" to skip).
        std::string (*plant)(const std::string& root);
        const char* why;  // what the problem must say, after the path
    } cases[] = {
        {"folder writable by the group",
         [](const std::string& root) {
             std::filesystem::create_directories(root + "/shared");
             ::chmod((root + "/shared").c_str(), 0775);
             return root + "/shared/registry.db";
         },
         "its folder {root}/shared can be changed by other users"},
        {"folder writable by anybody, as /tmp is",
         [](const std::string& root) {
             std::filesystem::create_directories(root + "/tmp");
             ::chmod((root + "/tmp").c_str(), 01777);
             return root + "/tmp/registry.db";
         },
         "its folder {root}/tmp can be changed by other users"},
        {"file writable by others",
         [](const std::string& root) {
             qbtest::WriteFile(root + "/registry.db", "");
             ::chmod((root + "/registry.db").c_str(), 0666);
             return root + "/registry.db";
         },
         "it can be changed by other users"},
        {"link into a shared folder",
         [](const std::string& root) {
             std::filesystem::create_directories(root + "/shared");
             ::chmod((root + "/shared").c_str(), 0777);
             // The linked file itself is private; only the folder it lies in is open to everyone,
             // and that folder is what the problem must name.
             qbtest::WriteFile(root + "/shared/real.db", "");
             ::chmod((root + "/shared/real.db").c_str(), 0600);
             std::filesystem::create_symlink(root + "/shared/real.db", root + "/registry.db");
             return root + "/registry.db";
         },
         "the folder {root}/shared it links to can be changed by other users"},
        {"folder of another user",
         [](const std::string& root) {
             // The case is skipped, by returning "", when ForeignFolder cannot set up a folder of
             // another user.
             const std::string folder = ForeignFolder(root + "/theirs");
             return folder.empty() ? folder : folder + "/registry.db";
         },
         "its folder {foreign} belongs to another user"},
        {"file of another user",
         [](const std::string& root) {
             qbtest::WriteFile(root + "/registry.db", "");
             // Only root can give a file away, so for other users this case is skipped.
             if (::geteuid() != 0 || ::chown((root + "/registry.db").c_str(), 65534, 65534) != 0) {
                 return std::string();
             }
             return root + "/registry.db";
         },
         "it belongs to another user"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // n numbers the cases, so each lays out its files in a folder of its own.
        const std::string root = Path("case" + std::to_string(n++));
        std::filesystem::create_directories(root);
        const std::string hive = c.plant(root);
        if (hive.empty()) {
            continue;
        }
        ::setenv("QUENBY_REGISTRY", hive.c_str(), 1);
        // QUENBY_REGISTRY points the registry at the planted hive; dropping the open hive makes
        // the next call use it.
        registry::ResetHive();
        struct stat before {};
        // lstat looks at a link itself, not at its target, so the link case counts as existing and
        // its size is the link's own.
        const bool existed = ::lstat(hive.c_str(), &before) == 0;

        HKEY key = nullptr;
        EXPECT_EQ(Open("SOFTWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND) << c.what;
        std::string why = c.why;
        // {root} becomes the case folder and {foreign} the folder holding the hive, which is the
        // hive path with everything from its last slash cut off.
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{root}", root},
                                          {"{foreign}", hive.substr(0, hive.rfind('/'))}}) {
            if (const std::size_t at = why.find(name); at != std::string::npos) {
                why.replace(at, name.size(), value);
            }
        }
        EXPECT_EQ(registry::HiveProblem(),
                  "The registry hive " + hive + " is not used: " + why + ".")
            << c.what;
        struct stat after {};
        // A refused hive must be neither created nor written to: its existence and size stay as
        // they were before the open.
        EXPECT_EQ(::lstat(hive.c_str(), &after) == 0, existed) << c.what << ": nothing made";
        if (existed) {
            EXPECT_EQ(after.st_size, before.st_size) << c.what << ": nothing written";
        }
    }
}

// Restores an environment variable when the scope ends.
class KeptVariable {
  public:
    // Records the variable's value, or that it was unset; only the name pointer is kept, so the
    // name must outlive the object.
    explicit KeptVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            value_ = value;
        }
    }
    // Puts back the recorded value, or unsets the variable if it had none.
    ~KeptVariable() {
        if (value_) {
            ::setenv(name_, value_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> value_;
};

TEST_F(RegistryTest, WithoutHomeTheHiveStaysInTheUsersOwnHome) {
    const KeptVariable home{"HOME"};
    const KeptVariable data{"XDG_DATA_HOME"};
    ::unsetenv("QUENBY_REGISTRY");
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    // With QUENBY_REGISTRY unset, an absolute XDG_DATA_HOME decides the location:
    // <data>/quenby/registry.db.
    EXPECT_EQ(registry::HiveLocation(), Path("data") + "/quenby/registry.db");

    std::string own;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr) {
        own = entry->pw_dir;
    }
    // An empty or relative XDG_DATA_HOME is passed over, and so is a HOME that is unset or
    // relative; the home then comes from the user's password-database entry, and with no entry the
    // location is the empty string.
    for (const char* unset : {"", "relative/data"}) {
        ::setenv("XDG_DATA_HOME", unset, 1);
        ::unsetenv("HOME");
        const std::string expected =
            own.empty() ? std::string() : own + "/.local/share/quenby/registry.db";
        EXPECT_EQ(registry::HiveLocation(), expected) << "XDG_DATA_HOME=" << unset;
        ::setenv("HOME", "relative/home", 1);
        EXPECT_EQ(registry::HiveLocation(), expected) << "a relative HOME is no home";
    }
    ::setenv("HOME", Path("home").c_str(), 1);
    // An absolute HOME is used: <home>/.local/share/quenby/registry.db.
    EXPECT_EQ(registry::HiveLocation(), Path("home") + "/.local/share/quenby/registry.db");
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    RegCloseKey(Create("SOFTWARE\\Race"));
    registry::ResetHive();  // no connection may cross fork()
    // Each of the two children writes 150 values, named from its own index and the write's number,
    // so 300 distinct names are expected.
    constexpr int kWrites = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // In a child, each write opens the key anew, and any failed open or write turns into exit
        // status 1; _exit leaves without running atexit handlers or static destructors in the
        // child.
        if (children[c] == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                HKEY key = nullptr;
                if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", 0, KEY_ALL_ACCESS, &key) !=
                    0) {
                    ++failures;
                    continue;
                }
                const std::string name = std::to_string(c) + "-" + std::to_string(i);
                const DWORD v = static_cast<DWORD>(i);
                failures += RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&v), 4) != 0;
                RegCloseKey(key);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Both children must have exited normally with status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(Open("SOFTWARE\\Race", KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    char name[32];
    // Values are counted by enumerating indexes until the call fails; 32 bytes hold any name the
    // children made.
    for (;; ++count) {
        DWORD cch = sizeof(name);
        if (RegEnumValueA(key, count, name, &cch, nullptr, nullptr, nullptr, nullptr) != 0) {
            break;
        }
    }
    RegCloseKey(key);
    EXPECT_EQ(count, 2u * kWrites);
}

}  // namespace
