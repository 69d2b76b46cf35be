/*
 * Locates, vets, opens and prepares the SQLite hive behind the registry calls. HiveLocation
 * derives the path from the environment. EnsureOpen creates missing folders and the file
 * privately, refuses a hive that TrustProblem objects to, opens it read-write or read-only by its
 * owner write bit, installs BusyHandler and runs PrepareSchema. PrepareSchema checks integrity,
 * initialises an empty file, verifies the format marker and makes sure HKLM\SOFTWARE\Classes
 * exists. Each failure leaves a sentence in problem_, and Statement owns one prepared statement
 * that binds nothing and steps to SQLITE_ERROR when preparing failed.
 */
#include "registry/Hive.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "registry/Registry.h"
#include "system/OwnFiles.h"
#include "text/CaseCompare.h"

namespace registry {
namespace {

// Must equal the literal the schema script inserts into meta, or every hive initialised here would
// be rejected as foreign.
constexpr const char* kFormat = "quenby-hive-1";

// An absolute path from the environment, or "" (unset, empty or relative: the base
// folder specification ignores relative ones).
std::string AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// The user's home folder: $HOME, else the one the user database names. Never a
// shared folder: "" when neither gives one.
std::string HomeFolder() {
    if (std::string home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    // sysconf returns -1 when there is no limit, and 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

// Examples: "/a/b/r.db" gives "/a/b", "/r.db" gives "/", and "r.db" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the hive at path may not be trusted, "" when it may: whoever else owns or can
// write its folder or the file decides which pages get the server's objects and which
// library the program loads. A hive reached through a symbolic link is judged where it
// really lies as well.
std::string TrustProblem(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (const std::string why = sys::WhyNotOwn(folder); !why.empty()) {
        return "its folder " + folder + " " + why;
    }
    struct stat link {};
    // lstat looks at the name itself, so a link is seen as a link rather than as its target.
    if (::lstat(path.c_str(), &link) != 0) {
        return {};  // not made yet: it will be ours
    }
    if (S_ISLNK(link.st_mode)) {
        // realpath resolves every link on the way and returns null when the chain ends at nothing.
        char* real = ::realpath(path.c_str(), nullptr);
        const std::string target = real != nullptr ? real : "";
        std::free(real);
        if (target.empty()) {
            return "it is a symbolic link that leads nowhere";
        }
        const std::string realFolder = FolderOf(target);
        if (const std::string why = sys::WhyNotOwn(realFolder); !why.empty()) {
            return "the folder " + realFolder + " it links to " + why;
        }
    }
    if (const std::string why = sys::WhyNotOwn(path); !why.empty()) {
        return "it " + why;
    }
    return {};
}

// Another process holds the hive: wait and try again. The wait grows to 20 ms per
// round and gives up only after five minutes, which no single call of ours needs.
int BusyHandler(void*, int attempt) {
    // SQLite counts attempt from 0: 20 rounds of 1 ms, then 20 ms each, so 15000 rounds come to
    // about 20 ms + 14980 × 20 ms ≈ 300 s. Returning 0 lets the call fail with SQLITE_BUSY.
    const int ms = attempt < 20 ? 1 : 20;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return attempt < 15000 ? 1 : 0;
}

}  // namespace

std::string HiveLocation() {
    // A set, non-empty QUENBY_REGISTRY is used as given, relative or not; the XDG and home rules
    // apply only without it.
    if (const char* env = std::getenv("QUENBY_REGISTRY"); env != nullptr && *env != '\0') {
        return env;
    }
    std::string base = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = HomeFolder();
        if (home.empty()) {
            return {};
        }
        base = home + "/.local/share";
    }
    // Example: HOME=/home/u with no XDG_DATA_HOME gives /home/u/.local/share/quenby/registry.db.
    return base + "/quenby/registry.db";
}

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (stmt_ != nullptr) {
        sqlite3_bind_int64(stmt_, index, value);
    }
    return *this;
}

Statement& Statement::Bind(int index, std::string_view blob) {
    if (stmt_ != nullptr) {
        // A zero-length blob must still be a blob, not NULL.
        static const char kEmpty = 0;
        sqlite3_bind_blob64(stmt_, index, blob.empty() ? &kEmpty : blob.data(), blob.size(),
                            SQLITE_TRANSIENT);
    }
    return *this;
}

int Statement::Step() {
    return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR;
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    // sqlite3_column_blob returns null both for NULL and for a zero-length blob, and both come
    // back as an empty string.
    return p != nullptr ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Hive& Hive::Instance() {
    static Hive* hive = new Hive();  // never destroyed: handles may outlive statics
    return *hive;
}

bool Hive::EnsureOpen() {
    // Once open, the path is kept until Close even if the environment changes.
    if (db_ != nullptr) {
        return true;
    }
    path_ = HiveLocation();
    problem_.clear();
    if (path_.empty()) {
        problem_ =
            "The registry hive has no place: neither HOME nor the user database names a home "
            "folder, and neither QUENBY_REGISTRY nor XDG_DATA_HOME is set.";
        return false;
    }
    // Missing folders are made before the trust check, so the check sees the folder the hive will
    // live in.
    sys::MakePrivateFolders(FolderOf(path_));
    if (const std::string why = TrustProblem(path_); !why.empty()) {
        problem_ = "The registry hive " + path_ + " is not used: " + why + ".";
        return false;
    }

    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        // Create it ourselves so that it is private to the user from the start.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means another process created the file between stat and open, which is accepted;
        // the second stat fills st for the write-bit test.
        if (fd < 0 && errno != EEXIST) {
            problem_ =
                "The registry hive " + path_ + " cannot be created: " + std::strerror(errno) + ".";
            return false;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        ::stat(path_.c_str(), &st);
    }
    if (::access(path_.c_str(), R_OK) != 0) {
        problem_ = "The registry hive " + path_ + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    // A hive without its owner's write bit is read-only, even for root, as a
    // read-only file is on Windows.
    writable_ = (st.st_mode & S_IWUSR) != 0 && ::access(path_.c_str(), W_OK) == 0;
    // SQLITE_OPEN_FULLMUTEX serialises use of the one connection across threads; without
    // SQLITE_OPEN_CREATE, the file made above must exist.
    const int flags =
        (writable_ ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        problem_ = "The registry hive " + path_ + " cannot be opened: " +
                   (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory") + ".";
        // sqlite3_open_v2 can hand back a connection even when it fails, so that connection is
        // closed here.
        Close();
        return false;
    }
    // Installed before PrepareSchema, so a hive that another process is initialising is waited
    // for.
    sqlite3_busy_handler(db_, BusyHandler, nullptr);
    if (!PrepareSchema()) {
        Close();
        return false;
    }
    return true;
}

bool Hive::PrepareSchema() {
    auto fail = [this](const std::string& why) {
        problem_ = "The registry hive " + path_ + " " + why;
        return false;
    };
    {
        // quick_check(1) yields one row, the text "ok", for a sound database; a file that is not
        // SQLite fails to prepare.
        Statement check(db_, "PRAGMA quick_check(1)");
        if (!check.ok()) {
            return fail(std::string("is not a registry hive: ") + sqlite3_errmsg(db_) + ".");
        }
        if (check.Step() != SQLITE_ROW || check.Blob(0) != "ok") {
            return fail("is corrupt (the database integrity check failed).");
        }
    }
    Statement tables(db_, "SELECT count(*) FROM sqlite_master");
    if (!tables.ok() || tables.Step() != SQLITE_ROW) {
        return fail(std::string("is not a registry hive: ") + sqlite3_errmsg(db_) + ".");
    }
    // No schema object at all: either a file just created above or an empty database.
    const bool empty = tables.Int(0) == 0;
    if (empty) {
        if (!writable_) {
            return fail("is empty and cannot be written.");
        }
        // BEGIN IMMEDIATE takes the write lock first, and IF NOT EXISTS with INSERT OR IGNORE let
        // the script succeed when another process has initialised the hive meanwhile. Key 1 is
        // HKEY_LOCAL_MACHINE, and UNIQUE(parent, fold) with the vals key on (key, fold) keeps
        // names unique ignoring case.
        const char* schema =
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS meta(k TEXT PRIMARY KEY, v TEXT);"
            "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER,"
            " name BLOB NOT NULL, fold BLOB NOT NULL, UNIQUE(parent, fold));"
            "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name BLOB NOT NULL,"
            " fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
            " PRIMARY KEY(key, fold)) WITHOUT ROWID;"
            "INSERT OR IGNORE INTO meta VALUES('format','quenby-hive-1');"
            "INSERT OR IGNORE INTO keys(id,parent,name,fold)"
            " VALUES(1,NULL,'HKEY_LOCAL_MACHINE','HKEY_LOCAL_MACHINE');"
            "COMMIT;";
        char* err = nullptr;
        if (sqlite3_exec(db_, schema, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err != nullptr ? err : "unknown error";
            sqlite3_free(err);
            // Ends the transaction the script left open when a statement after BEGIN failed; the
            // result of this call is ignored.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("cannot be initialised: " + why + ".");
        }
    }
    Statement format(db_, "SELECT v FROM meta WHERE k='format'");
    if (!format.ok() || format.Step() != SQLITE_ROW || format.Blob(0) != kFormat) {
        return fail("is an SQLite database but not a registry hive.");
    }
    // HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes; make sure it exists.
    const std::int64_t software = [&] {
        auto id = FindChild(1, "SOFTWARE");
        return id ? *id : 0;
    }();
    // software is 0 when HKLM has no SOFTWARE key, and Classes is then not looked up.
    std::optional<std::int64_t> classes = software ? FindChild(software, "Classes") : std::nullopt;
    if (!classes && writable_) {
        const long status = Transaction(true, [&]() -> long {
            std::int64_t parent = 1;
            // Each missing piece is inserted under the previous piece's id: with SOFTWARE present
            // but not Classes, only Classes is added.
            for (const char* piece : {"SOFTWARE", "Classes"}) {
                auto id = FindChild(parent, piece);
                if (!id) {
                    Statement ins(db_, "INSERT INTO keys(parent,name,fold) VALUES(?,?,?)");
                    ins.Bind(1, parent).Bind(2, piece).Bind(3, text::FoldKey(piece));
                    if (ins.Step() != SQLITE_DONE) {
                        return 1009;
                    }
                    id = sqlite3_last_insert_rowid(db_);
                }
                parent = *id;
            }
            classes = parent;
            return 0;
        });
        // A nonzero status leaves classesRoot_ at -1, as in a read-only hive.
        if (status != 0) {
            classes.reset();
        }
    }
    classesRoot_ = classes ? *classes : -1;  // -1: no such key in a read-only hive
    return true;
}

void Hive::Close() {
    if (db_ != nullptr) {
        // sqlite3_close_v2 defers the real close until outstanding statements are finalised.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    classesRoot_ = 0;
}

bool Hive::Begin(bool write) {
    // A write transaction takes its lock at BEGIN, so any wait for another process happens there
    // and not midway; reads use a deferred BEGIN.
    return sqlite3_exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

bool Hive::Commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    // A failed COMMIT may leave the transaction open, and rolling back returns the connection to
    // autocommit.
    Rollback();
    return false;
}

void Hive::Rollback() {
    // Autocommit is already on when no transaction was begun or SQLite has rolled back by itself;
    // a ROLLBACK then would fail.
    if (!sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::optional<std::int64_t> Hive::FindChild(std::int64_t parent, std::string_view name) {
    // Matching on fold, the column that UNIQUE covers, makes the lookup ignore case as far as
    // text::FoldKey folds it.
    Statement q(db_, "SELECT id FROM keys WHERE parent=? AND fold=?");
    q.Bind(1, parent).Bind(2, text::FoldKey(name));
    if (q.Step() == SQLITE_ROW) {
        return q.Int(0);
    }
    return std::nullopt;
}

bool Hive::KeyExists(std::int64_t id) {
    Statement q(db_, "SELECT 1 FROM keys WHERE id=?");
    q.Bind(1, id);
    return q.Step() == SQLITE_ROW;
}

std::int64_t Hive::ClassesRootId() {
    return classesRoot_;
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            pieces.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

}  // namespace registry
