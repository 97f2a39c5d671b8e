// The stand-in log-service library, loaded the way the SDK loads it: dlopen of the file in a
// project's "Binaries/Win64/aliyun/" folder, entry points bound by name.
#include "analytics/logservice/LogServiceApi.h"
#include "tests/analytics/support/TempProject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using quilltest::TempProject;

// Loads a built log-service library at run time and drives it through its C entry points, from
// creation through concurrent logging to process exit. Library opens the file and binds the entry
// points by name; a failed open or an absent symbol leaves null pointers for the tests to check.
// Logs go in through addData, and recordDone gathers the delivery reports in a list shared under
// gDoneMutex. Destroying the handle waits for queued deliveries, so the tests call takeDone for
// their results only after that.
struct Library {
  void* module = nullptr;
  log_service_create_fn create = nullptr;
  log_service_destroy_fn destroy = nullptr;
  log_service_set_send_done_fn setSendDone = nullptr;
  log_service_add_log_fn addLog = nullptr;

  explicit Library(const TempProject& project) {
    // RTLD_NOW resolves the library's undefined functions at load, so a broken build shows as a
    // null module and not as a failure in the middle of a test.
    module = dlopen(project.libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    create = reinterpret_cast<log_service_create_fn>(dlsym(module, "aliyun_log_create"));
    destroy = reinterpret_cast<log_service_destroy_fn>(dlsym(module, "aliyun_log_destroy"));
    setSendDone = reinterpret_cast<log_service_set_send_done_fn>(
        dlsym(module, "aliyun_log_set_send_done_function"));
    addLog = reinterpret_cast<log_service_add_log_fn>(dlsym(module, "aliyun_log_add_log"));
  }
  ~Library() {
    // The callback is cleared while the library is still loaded. A test has to destroy its handles
    // before this point, since dlclose may unmap the code behind the bound pointers.
    if (setSendDone) setSendDone(nullptr);
    if (module) dlclose(module);
  }
};

struct Delivery {
  uint32_t result;
  size_t bytes;
  std::string error;
};
std::mutex gDoneMutex;
std::vector<Delivery> gDone;

// The lock is needed because reports can arrive from the library's delivery thread while a test is
// running. A null error is stored as empty text, so success can be compared with "" in either
// case.
void recordDone(void*, uint32_t result, size_t bytes, size_t, const char* error) {
  std::lock_guard lock(gDoneMutex);
  gDone.push_back({result, bytes, error ? error : ""});
}

// The exchange empties the list under the same lock, so no report is lost or returned twice. Tests
// also call this at their start to drop what an earlier test left behind.
std::vector<Delivery> takeDone() {
  std::lock_guard lock(gDoneMutex);
  return std::exchange(gDone, {});
}

// Zero means that the log was accepted, not that it was delivered. The pair borrows the buffer of
// the text, which callers release soon afterwards, so the library has to copy it during the call.
int32_t addData(const Library& lib, void* handle, const std::string& text) {
  log_service_pair pair{"data", text.c_str()};
  return lib.addLog(handle, 1, &pair);
}

TEST(LogService, CreateRefusesEmptyTextsAndEndpointsWithoutHttpScheme) {
  TempProject project;
  project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
  Library lib(project);
  ASSERT_NE(lib.create, nullptr) << dlerror();

  struct Row {
    const char* endpoint;
    const char* project;
    const char* logstore;
    const char* id;
    const char* secret;
    int reserved;
    bool accepted;
  } rows[] = {
      {"http://127.0.0.1/quill", "p", "s", "id", "secret", 0, true},
      {"https://127.0.0.1/quill", "p", "s", "id", "secret", 0, true},
      {"", "p", "s", "id", "secret", 0, false},
      {"127.0.0.1/quill", "p", "s", "id", "secret", 0, false},
      {"ftp://127.0.0.1", "p", "s", "id", "secret", 0, false},
      {"HTTPS://127.0.0.1", "p", "s", "id", "secret", 0, true},
      {"http://127.0.0.1", "", "s", "id", "secret", 0, false},
      {"http://127.0.0.1", "p", "", "id", "secret", 0, false},
      {"http://127.0.0.1", "p", "s", "", "secret", 0, false},
      {"http://127.0.0.1", "p", "s", "id", "", 0, false},
      {"http://127.0.0.1", nullptr, "s", "id", "secret", 0, false},
      {"http://127.0.0.1", "p", "s", "id", "secret", 1, false},
  };
  // The refused rows show that a null text is treated like an empty one and that the reserved
  // argument must be 0. The scheme is matched ignoring case.
  for (const Row& row : rows) {
    void* h = lib.create(row.endpoint, row.project, row.logstore, row.id, row.secret, row.reserved);
    EXPECT_EQ(h != nullptr, row.accepted) << row.endpoint;
    // Refused rows pass null here, so destroy has to accept it.
    lib.destroy(h);
  }
}

TEST(LogService, DeliversEveryLogFromManyThreadsAsOneJsonLineAndReportsEach) {
  TempProject project;
  project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
  Library lib(project);
  ASSERT_NE(lib.addLog, nullptr);
  takeDone();
  lib.setSendDone(&recordDone);

  // The texts are copied at create: the buffers die before the first delivery.
  void* h;
  {
    std::string endpoint = "http://127.0.0.1/quill", proj = "proj", store = "store_test";
    h = lib.create(endpoint.c_str(), proj.c_str(), store.c_str(), "key-id-1", "SECRET-xyz", 0);
    // Overwriting with the same length normally reuses the buffer, so a library that had merely
    // kept the pointers could write x's into the lines checked below.
    endpoint.assign(endpoint.size(), 'x');
    proj.assign(proj.size(), 'x');
    store.assign(store.size(), 'x');
  }
  ASSERT_NE(h, nullptr);

  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Quotes, a line break and non-ASCII text must survive the line format.
        std::string text = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) +
                           ",\"s\":\"a\\\"b\\nc\xE4\xB8\xAD\"}\n";
        // Refusals are counted atomically here and checked once on the test's own thread after the
        // joins.
        if (addData(lib, h, text) != 0) ++refused;
      }
    });
  }
  for (auto& th : threads) th.join();
  lib.destroy(h);  // joins: every report has arrived when it returns

  EXPECT_EQ(refused.load(), 0);
  std::vector<Delivery> done = takeDone();
  ASSERT_EQ(done.size(), size_t(kThreads * kPerThread));
  for (const Delivery& d : done) {
    EXPECT_EQ(d.result, 0u);
    EXPECT_EQ(d.error, "");
  }

  std::vector<std::string> lines = project.spoolLines();
  ASSERT_EQ(lines.size(), size_t(kThreads * kPerThread));
  // Holds the next index expected from each producer. Lines of different threads may interleave
  // freely, but those of one thread must run from 0 to 199 without a gap; with 800 lines in total,
  // this also rules out losses and duplicates.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    EXPECT_EQ(j["project"], "proj");
    EXPECT_EQ(j["logstore"], "store_test");
    ASSERT_EQ(j["log"].size(), 1u);
    std::string data = j["log"]["data"].get<std::string>();
    ASSERT_EQ(data.back(), '\n');
    auto doc = nlohmann::ordered_json::parse(data);
    int t = doc["t"].get<int>();
    EXPECT_EQ(doc["i"].get<int>(), next[t]++) << "order within one producer";
    EXPECT_EQ(doc["s"], "a\"b\nc\xE4\xB8\xAD");
  }
  // The search covers the files below the temporary root, not just the spool, so the credentials
  // given to create must not reach the disk there by another path.
  std::string all = project.allFileBytes();
  EXPECT_EQ(all.find("SECRET-xyz"), std::string::npos);
  EXPECT_EQ(all.find("key-id-1"), std::string::npos);
}

TEST(LogService, ReportsAFailedDeliveryWhenTheProjectFolderIsGone) {
  TempProject project;
  project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
  Library lib(project);
  takeDone();
  lib.setSendDone(&recordDone);
  void* h = lib.create("https://127.0.0.1", "p", "s", "id", "secret", 0);
  ASSERT_NE(h, nullptr);
  // The library stays mapped; only the folders around it go.
  std::filesystem::remove_all(project.project());
  // The log is still accepted, because the failure arises only at delivery. Destroying the handle
  // then waits for the report, which makes the count of one certain.
  EXPECT_EQ(addData(lib, h, "{}"), 0);
  lib.destroy(h);
  std::vector<Delivery> done = takeDone();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NE(done[0].result, 0u);
  EXPECT_NE(done[0].error, "");
  EXPECT_FALSE(std::filesystem::exists(project.project())) << "never recreates the project";
}

TEST(LogService, ProcessExitWithoutDestroyStillDeliversWhatWasQueued) {
  TempProject project;
  project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    void* m = dlopen(project.libraryPath().c_str(), RTLD_NOW);
    // Early failures leave the child through _exit, which skips exit handlers; codes 10 and 11
    // tell a failed load from a refused log.
    if (!m) _exit(10);
    auto create = reinterpret_cast<log_service_create_fn>(dlsym(m, "aliyun_log_create"));
    auto add = reinterpret_cast<log_service_add_log_fn>(dlsym(m, "aliyun_log_add_log"));
    void* h = create("http://127.0.0.1", "p", "s", "id", "secret", 0);
    for (int i = 0; i < 100; ++i) {
      std::string text = std::to_string(i);
      log_service_pair pair{"data", text.c_str()};
      if (add(h, 1, &pair) != 0) _exit(11);
    }
    // Unlike a return, exit does not destroy local objects, so the child's copy of TempProject
    // leaves the folder in place for the parent to read.
    exit(0);  // runs the library's unload drain
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit code has a meaning only if the child ended normally, so death by a signal is ruled
  // out first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(project.spoolLines().size(), 100u);
}

TEST(LogService, FailureBuildsFailWhereTheirSwitchSays) {
  {
    TempProject project;
    project.installLibrary(QUILL_LOG_SERVICE_FAIL_CREATE);
    Library lib(project);
    ASSERT_NE(lib.create, nullptr);
    EXPECT_EQ(lib.create("http://127.0.0.1", "p", "s", "id", "secret", 0), nullptr);
  }
  {
    TempProject project;
    project.installLibrary(QUILL_LOG_SERVICE_FAIL_ADD);
    Library lib(project);
    void* h = lib.create("http://127.0.0.1", "p", "s", "id", "secret", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(addData(lib, h, "{}"), 0);
    lib.destroy(h);
    // A refused log leaves no trace: even destroying the handle creates no spool file.
    EXPECT_FALSE(std::filesystem::exists(project.spoolPath()));
  }
  {
    TempProject project;
    project.installLibrary(QUILL_LOG_SERVICE_NO_ADD_LOG);
    Library lib(project);
    EXPECT_NE(lib.create, nullptr);
    EXPECT_NE(lib.destroy, nullptr);
    EXPECT_NE(lib.setSendDone, nullptr);
    // Only this symbol is absent; the other three still bind, so a successful load alone does not
    // prove that logging is possible.
    EXPECT_EQ(lib.addLog, nullptr);
  }
}

}  // namespace
