/*
 * Drives FEpicLogin from the command line to the end of the login. BeginEpicLogin returns the path
 * it chose; when a request is started, WaitForAnswer ticks it to completion, and the tests then
 * compare the outcome, the request the loopback server saw, the stored token, the exit count and
 * the log. The fixture supplies the clock, the state text and the exit call through hooks, so the
 * tests choose those values. Login settings, certificate bundle and opener program are shared by
 * the whole process, so the fixture sets them again for every test. The EpicLoginParse tests need
 * no server and cover parsing, precedence and the hiding of codes.
 */
#include "launcher/shell/EpicLogin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/http/Http.h"
#include "engine/os/Registry.h"
#include "engine/os/Shell.h"
#include "engine/os/UriScheme.h"
#include "launcher/shell/EpicLoginSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TlsCertificate.h"

namespace {

using EOutcome = FEpicLogin::EOutcome;
using EStart = FEpicLogin::EStart;

// The expected URI scheme is "eos." plus this text, so the redirect addresses and the registry
// keys below depend on it.
constexpr const char* kClientId = "a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6";
// Expected unchanged after "Basic " in the Authorization header, and searched for in the log as a
// secret.
constexpr const char* kCredential = "Y2jaJE42LqFjV2OjiA8nZf78oZTtzHK1cvAdFQE=";
// A code holding form syntax: it must stay one field of the body.
constexpr const char* kExchangeCode = "ex&grant_type=evil=1+2";
// kExchangeCode percent-encoded: "&" becomes %26, "=" becomes %3D and "+" becomes %2B, while the
// underscore stays. Change the two constants together.
constexpr const char* kExchangeCodeForm = "ex%26grant_type%3Devil%3D1%2B2";
constexpr const char* kToken = "rt-7f3e9c1d2b4a";
// The expected bodies carry these spaces as they are, unlike the code before them, which is
// encoded.
constexpr const char* kScope = "&scope=basic_profile friends_list presence";

// Gives the permission bits as octal text, so owner read and write reads "600". A file that cannot
// be examined gives "missing", which makes a failed comparison explain itself.
std::string Mode(const std::string& Path) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0) return "missing";
  char Text[8];
  std::snprintf(Text, sizeof(Text), "%o", St.st_mode & 0777);
  return Text;
}

// A loopback https token service with a certificate the HTTP layer trusts, a stand-in opener,
// private config and data homes and complete login settings.
class EpicLoginTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not the order written here. Root must come
  // first and Certs before Api, because the server is handed the two files that MakeCerts writes.
  EpicLoginTest()
      : Certs(MakeCerts(Root)),
        Api(Root.path("cert.pem"), Root.path("key.pem")),
        DataEnv("XDG_DATA_HOME", Root.path("data")) {}

  // Static because it runs while the fixture is still being built. The result is kept in Certs
  // since ASSERT macros cannot be used in a constructor; SetUp checks it.
  static bool MakeCerts(const shelltest::ShellTestRoot& R) {
    return test::makeSelfSignedCertificate(R.path("cert.pem"), R.path("key.pem"));
  }

  void SetUp() override {
    ASSERT_TRUE(Certs);
    eng::http::Manager::get().setCaBundle(Root.path("cert.pem"));
    Opened = Root.path("opened.txt");
    // The script writes the argument count and then each argument on its own line. It writes to a
    // .tmp file and renames it, so a poll that finds opened.txt finds the complete text, not half
    // of it.
    const std::string Script =
        Root.dir().write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + Opened +
                                          ".tmp\"\nmv \"" + Opened + ".tmp\" \"" + Opened + "\"\n");
    ::chmod(Script.c_str(), 0700);
    eng::os::setOpenerProgram(Script);
    // TearDown leaves these settings as the last test had them, so all four fields are written
    // here before every fixture test.
    UEpicLoginSettings* S = GetEpicLoginSettings();
    S->ClientId = kClientId;
    S->ClientCredential = kCredential;
    S->ApiHost = Api.baseUrl();
    S->WebHost = "https://web.example.test/";
  }
  // Both settings name files below this test's Root, so they must not stay in force for the tests
  // that follow.
  void TearDown() override {
    eng::http::Manager::get().setCaBundle("");
    eng::os::setOpenerProgram("");
  }

  // The hooks capture the fixture and read its members when called, so a change to Now or
  // NextState also reaches a login that already exists. A login must therefore not call them after
  // the fixture is gone.
  std::shared_ptr<FEpicLogin> MakeLogin() {
    FEpicLogin::FHooks Hooks;
    Hooks.NowUnixMillis = [this] { return Now; };
    Hooks.NewState = [this] { return NextState; };
    Hooks.RequestExit = [this] { ++ExitRequests; };
    // The space in the folder name makes the registered open command depend on correct quoting.
    Hooks.ProgramPath = "/opt/Zelan Root/ZelanLauncher.exe";
    // The tests compare ExitRequests straight after WaitForAnswer without waiting further, so the
    // exit must not be delayed.
    Hooks.ExitDelaySeconds = 0;
    return std::make_shared<FEpicLogin>(Hooks);
  }

  // Ticks the HTTP layer until the login's answer was handled.
  static void WaitForAnswer(FEpicLogin& Login) {
    // The deadline bounds a login that never finishes. A steady clock is used so that a change of
    // the system time cannot shorten or stretch it.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Login.IsRequestInFlight() && std::chrono::steady_clock::now() < Deadline) {
      eng::http::Manager::get().tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its own checks.
    ASSERT_FALSE(Login.IsRequestInFlight());
  }

  // What the opener received (it runs detached); empty when it never ran.
  std::string OpenedArguments() {
    // Polls up to 500 times at 10 ms, about five seconds. A call made when the opener never runs
    // costs that whole time.
    for (int i = 0; i < 500 && !Root.dir().exists("opened.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::readFile(Opened);
  }

  static void ExpectNoSecretIn(const eng::LogCapture& Log, const std::vector<std::string>& More) {
    // "evil" is a part of the exchange code that encoding leaves alone, so it also catches a
    // shortened or differently encoded copy. Entries in More must not be empty, as an empty text
    // is found in every line.
    std::vector<std::string> Secrets = {kExchangeCode, kExchangeCodeForm, kToken, kCredential,
                                        "evil"};
    Secrets.insert(Secrets.end(), More.begin(), More.end());
    for (const eng::LogLine& Line : Log.lines()) {
      for (const std::string& Secret : Secrets) {
        EXPECT_EQ(Line.text.find(Secret), std::string::npos) << Secret << " in: " << Line.text;
      }
    }
  }

  std::string TokenStorePath() const { return Root.configDir() + "/ZelanLauncher/registry.json"; }

  shelltest::ShellTestRoot Root;
  bool Certs;
  test::ScriptedServer Api;
  shelltest::ScopedEnv DataEnv;
  std::string Opened;
  int64_t Now = 1'700'000'000'000;
  std::string NextState = "state-4f1c";
  int ExitRequests = 0;
};

TEST_F(EpicLoginTest, EachTokenServiceAnswerEndsAsExpectedAndLogsNoSecret) {
  struct Row {
    const char* name;
    int status;
    std::string body;
    EOutcome outcome;
    const char* logLine;  // a line the answer must leave, or nullptr
    bool tokenStored;
    bool exits;
  };
  // Puts the code, the credential and a token into one error body. With status 500 the token must
  // be neither stored nor logged, although the field has the name a good answer uses.
  const std::string Echo = std::string(R"({"error":"bad code )") + kExchangeCode + " for " +
                           kCredential + R"(","refresh_token":")" + kToken + R"("})";
  const Row Rows[] = {
      {"200 with token", 200, std::string(R"({"refresh_token":")") + kToken + R"("})",
       EOutcome::TokenStored, "Epic::SDK Write Login Token Success!", true, false},
      {"201 with token", 201, std::string(R"({"refresh_token":")") + kToken + R"("})",
       EOutcome::TokenStored, "Epic::SDK Write Login Token Success!", true, false},
      {"empty token", 200, R"({"refresh_token":""})", EOutcome::TokenEmpty,
       "Epic::SDK Login Token Is NULL!", false, false},
      {"not JSON", 200, "<html>ok</html>", EOutcome::NotJson, nullptr, false, false},
      {"400 with continuation URL", 400,
       R"({"continuationUrl":"https://web.example.test/continue?secretq=1"})",
       EOutcome::ContinuationOpened,
       "Epic::SDK TryOpenContinuationUrl Success! "
       "[https://web.example.test/continue ",
       false, true},
      {"400 without continuation URL", 400, R"({"errorCode":"invalid_grant"})", EOutcome::Failed,
       R"(Epic::SDK Login Failed! Response [400 {"errorCode":"invalid_grant"}])", false, false},
      {"500 echoing the secrets", 500, Echo, EOutcome::Failed,
       "Epic::SDK Login Failed! Response [500 ", false, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.name);
    // Rows share the store, the opener's file, the exit count and the request log. Without this
    // reset, the token stored by the 201 row would still be found in the "empty token" row.
    eng::os::Registry(TokenStorePath()).deleteKey(FEpicLogin::kTokenKey);
    ::unlink(Opened.c_str());
    ExitRequests = 0;
    Api.clearLog();
    Api.setHandler([&R](const test::SeenRequest&) { return test::Answer{R.status, R.body}; });
    eng::LogCapture Log;

    auto Login = MakeLogin();
    EXPECT_EQ(Login->BeginEpicLogin(std::string("-EpicPortal -AUTH_PASSWORD=") + kExchangeCode +
                                    " -AUTH_TYPE=exchangecode"),
              EStart::ExchangeCode);
    WaitForAnswer(*Login);
    EXPECT_EQ(Login->GetOutcome(), R.outcome);

    const std::vector<test::SeenRequest> Seen = Api.requests();
    // Stops the test here when the count is wrong, because Seen[0] is read next.
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].method, "POST");
    EXPECT_EQ(Seen[0].path, "/epic/oauth/v2/token");
    EXPECT_EQ(Seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(Seen[0].header("Authorization"), std::string("Basic ") + kCredential);
    EXPECT_EQ(Seen[0].body,
              std::string("grant_type=exchange_code&exchange_code=") + kExchangeCodeForm + kScope);

    if (R.logLine) {
      EXPECT_TRUE(Log.contains(R.logLine));
    }
    std::string Stored;
    // getString's result is compared with the row's flag, so this checks both that a good answer
    // leaves a token and that the others leave none.
    EXPECT_EQ(eng::os::Registry(TokenStorePath())
                  .getString(FEpicLogin::kTokenKey, FEpicLogin::kTokenValue, Stored),
              R.tokenStored);
    if (R.tokenStored) {
      EXPECT_EQ(Stored, kToken);
      EXPECT_EQ(Mode(TokenStorePath()), "600");
    }
    EXPECT_EQ(ExitRequests, R.exits ? 1 : 0);
    // "secretq" stands in the query of the continuation address. The expected log line shows that
    // address only up to "/continue".
    ExpectNoSecretIn(Log, {"secretq", NextState});
  }
}

TEST_F(EpicLoginTest, ContinuationOpensTheAuthorisationPageAndRegistersTheScheme) {
  Api.setHandler([](const test::SeenRequest&) {
    return test::Answer{400, R"({"continuationUrl":"https://web.example.test/c"})"};
  });
  auto Login = MakeLogin();
  ASSERT_EQ(Login->BeginEpicLogin(std::string("-AUTH_PASSWORD=") + kExchangeCode),
            EStart::ExchangeCode);
  WaitForAnswer(*Login);
  ASSERT_EQ(Login->GetOutcome(), EOutcome::ContinuationOpened);

  // The page (not the continuation address), as one argument, with the stored state.
  const std::string Scheme = std::string("eos.") + kClientId;
  // The leading 1 is the argument count. The address holds two raw spaces in its scope, so passing
  // it through a splitting shell would have given a count of 3.
  EXPECT_EQ(OpenedArguments(), std::string("1\nhttps://web.example.test/id/authorize?client_id=") +
                                   kClientId +
                                   "&response_type=code&scope=basic_profile friends_list "
                                   "presence&redirect_uri=" +
                                   Scheme + "://epic/auth&state=state-4f1c\n");
  // This file holds the state that a later redirect is compared with, so only its owner may read
  // it.
  EXPECT_EQ(Mode(FEpicLogin::DefaultStateStorePath()), "600");

  // The scheme's keys live in the same store file as the login token.
  eng::os::Registry Registry(TokenStorePath());
  std::string Value;
  ASSERT_TRUE(Registry.getString("Software\\Classes\\" + Scheme, "URL Protocol", Value));
  EXPECT_EQ(Value, "");
  ASSERT_TRUE(Registry.getString("Software\\Classes\\" + Scheme, "", Value));
  EXPECT_EQ(Value, "URL:" + Scheme + " Protocol");
  ASSERT_TRUE(
      Registry.getString("Software\\Classes\\" + Scheme + "\\shell\\open\\command", "", Value));
  // Both parts need their quotes: the program path has a space, and %1 is replaced by the redirect
  // address, which must stay one argument.
  EXPECT_EQ(Value, "\"/opt/Zelan Root/ZelanLauncher.exe\" \"%1\"");
  EXPECT_TRUE(
      Root.dir().exists("data/applications/" + eng::os::urischeme::handlerFileName(Scheme)));
  EXPECT_EQ(ExitRequests, 1);
}

TEST_F(EpicLoginTest, RedirectIsExchangedOnlyWithTheStoredUnexpiredState) {
  // The first start opens the page and keeps the state.
  {
    Api.setHandler([](const test::SeenRequest&) {
      return test::Answer{400, R"({"continuationUrl":"https://web.example.test/c"})"};
    });
    // This login is destroyed at the end of the block, so the rows below can only succeed if the
    // state was kept outside the object.
    auto Login = MakeLogin();
    Login->BeginEpicLogin(std::string("-AUTH_PASSWORD=") + kExchangeCode);
    WaitForAnswer(*Login);
    ASSERT_EQ(Login->GetOutcome(), EOutcome::ContinuationOpened);
  }
  Api.setHandler([](const test::SeenRequest&) {
    return test::Answer{200, std::string(R"({"refresh_token":")") + kToken + R"("})"};
  });
  const std::string Redirect = std::string("eos.") + kClientId + "://epic/auth?code=";
  struct Row {
    const char* name;
    std::string commandLine;
    int64_t now;
    EStart start;
  };
  // The order matters. The first two rows must be refused without using up the stored state, the
  // third spends it, and the fourth repeats the third's command line to show that a state works
  // once.
  const Row Rows[] = {
      {"no state", Redirect + "AC1", Now, EStart::StateRefused},
      {"another state", Redirect + "AC1&state=forged", Now, EStart::StateRefused},
      {"matching state", Redirect + "AC1&state=state-4f1c", Now + 1000, EStart::AuthorizationCode},
      {"state used up", Redirect + "AC1&state=state-4f1c", Now + 2000, EStart::StateRefused},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.name);
    Api.clearLog();
    eng::LogCapture Log;
    // Each row holds an absolute time worked out when the table was built. Putting Now back lets
    // the expiry part start from the original time.
    const int64_t Saved = Now;
    Now = R.now;
    auto Login = MakeLogin();
    EXPECT_EQ(Login->BeginEpicLogin(R.commandLine), R.start);
    if (R.start == EStart::AuthorizationCode) {
      WaitForAnswer(*Login);
      EXPECT_EQ(Login->GetOutcome(), EOutcome::TokenStored);
      ASSERT_EQ(Api.requests().size(), 1u);
      EXPECT_EQ(Api.requests()[0].body,
                std::string("grant_type=authorization_code&code=AC1") + kScope);
    } else {
      // A refused redirect must end before any request starts, so the code never leaves the
      // program.
      EXPECT_FALSE(Login->IsRequestInFlight());
      EXPECT_TRUE(Api.requests().empty());
      EXPECT_EQ(Log.count("Epic::SDK authorisation redirect refused"), 1u);
    }
    ExpectNoSecretIn(Log, {"AC1"});
    Now = Saved;
  }

  // A state past its lifetime is refused and dropped.
  {
    auto First = MakeLogin();
    NextState = "state-late";
    Api.setHandler([](const test::SeenRequest&) {
      return test::Answer{400, R"({"continuationUrl":"https://web.example.test/c"})"};
    });
    First->BeginEpicLogin(std::string("-AUTH_PASSWORD=") + kExchangeCode);
    WaitForAnswer(*First);
    Api.clearLog();
    // The state was made at the old Now, so its age is the lifetime plus one millisecond. The
    // state text in the redirect matches, which leaves age as the only ground for refusal.
    Now += FEpicLogin::kStateLifetimeMillis + 1;
    auto Late = MakeLogin();
    EXPECT_EQ(Late->BeginEpicLogin(Redirect + "AC2&state=state-late"), EStart::StateRefused);
    EXPECT_TRUE(Api.requests().empty());
  }
}

TEST_F(EpicLoginTest, IncompleteSettingsSkipTheLoginWithOneWarning) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work only
    // on the settings passed in.
    void (*change)(UEpicLoginSettings&);
  };
  const Row Rows[] = {
      {"no client id", [](UEpicLoginSettings& S) { S.ClientId.clear(); }},
      {"no credential", [](UEpicLoginSettings& S) { S.ClientCredential.clear(); }},
      {"no API host", [](UEpicLoginSettings& S) { S.ApiHost.clear(); }},
      {"plain http API host", [](UEpicLoginSettings& S) { S.ApiHost = "http://127.0.0.1:1"; }},
      {"no web host", [](UEpicLoginSettings& S) { S.WebHost.clear(); }},
      {"scheme only", [](UEpicLoginSettings& S) { S.WebHost = "https://"; }},
  };
  // The server's address is known only at run time and two rows overwrite it, so it is saved to
  // rebuild complete settings before each row breaks one field.
  const std::string Saved = GetEpicLoginSettings()->ApiHost;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.name);
    UEpicLoginSettings* S = GetEpicLoginSettings();
    S->ClientId = kClientId;
    S->ClientCredential = kCredential;
    S->ApiHost = Saved;
    S->WebHost = "https://web.example.test";
    R.change(*S);
    eng::LogCapture Log;
    auto Login = MakeLogin();
    EXPECT_EQ(Login->BeginEpicLogin(std::string("-AUTH_PASSWORD=") + kExchangeCode),
              EStart::SettingsMissing);
    EXPECT_EQ(Log.count("Epic::SDK login skipped"), 1u);
    // Together with the count above, this shows that the warning is the only line logged.
    EXPECT_EQ(Log.lines().size(), 1u);
    ExpectNoSecretIn(Log, {});
  }
  EXPECT_TRUE(Api.requests().empty());

  // Without a code nothing is said at all.
  eng::LogCapture Log;
  EXPECT_EQ(MakeLogin()->BeginEpicLogin("-ForceOpen"), EStart::NoCode);
  EXPECT_TRUE(Log.lines().empty());
}

TEST_F(EpicLoginTest, ClosedPortEndsWithoutAnswerOrSecret) {
  // A server is started only to obtain a port number and is gone when the block ends, so
  // connecting to that port should fail. The address keeps https because a plain http host is
  // refused as a missing setting.
  int Port = 0;
  {
    test::ScriptedServer Gone(Root.path("cert.pem"), Root.path("key.pem"));
    Port = Gone.port();
  }
  GetEpicLoginSettings()->ApiHost = "https://127.0.0.1:" + std::to_string(Port);
  eng::LogCapture Log;
  auto Login = MakeLogin();
  ASSERT_EQ(Login->BeginEpicLogin(std::string("-AUTH_PASSWORD=") + kExchangeCode),
            EStart::ExchangeCode);
  WaitForAnswer(*Login);
  EXPECT_EQ(Login->GetOutcome(), EOutcome::NoConnection);
  ExpectNoSecretIn(Log, {});
}

TEST(EpicLoginParse, CodesAreFoundAndCutAsTheStoreAndTheBrowserPassThem) {
  struct Row {
    std::string commandLine;
    std::string code;
  };
  // The code ends at "&", a space or a closing quote, and the key matches in any case. In the
  // fourth row the first "exchangecode" is only a value with no "=" after it, so EX9 is taken from
  // the second.
  const Row Rows[] = {
      {"eos.x://epic/auth?code=abc123", "abc123"},
      {"eos.x://epic/auth?code=abc123&state=s9 -x", "abc123"},
      {"\"eos.x://epic/auth?CODE=abc123\"", "abc123"},
      {"-AUTH_TYPE=exchangecode -exchangecode=EX9 -y", "EX9"},
      {"-ForceOpen", ""},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(FEpicLogin::ParseAuthorizationCode(R.commandLine), R.code) << R.commandLine;
  }
  EXPECT_EQ(FEpicLogin::ParseAuthorizationState("eos.x://epic/auth?code=a&state=s9 -x"), "s9");
}

TEST(EpicLoginParse, ExchangeCodeWinsOverACodeElsewhere) {
  shelltest::ShellTestRoot Root;
  UEpicLoginSettings* S = GetEpicLoginSettings();
  S->ClientId = kClientId;
  S->ClientCredential = kCredential;
  S->ApiHost = "https://127.0.0.1:1";
  S->WebHost = "https://web.example.test";
  // Uses the default hooks. Only the returned start is checked; the HTTP layer is never ticked and
  // no answer is awaited.
  auto Login = std::make_shared<FEpicLogin>();
  // The authorisation path would be refused for want of a state; the exchange path is taken.
  EXPECT_EQ(Login->BeginEpicLogin("eos.x://epic/auth?code=abc -AUTH_PASSWORD=EX1"),
            EStart::ExchangeCode);
}

TEST(EpicLoginParse, CommandLineForTheLogHidesEveryCode) {
  // Only the value after AUTH_PASSWORD is replaced. "exchangecode" stays because here it is the
  // value of AUTH_TYPE, not a key.
  EXPECT_EQ(
      FEpicLogin::HideLoginCodes(
          "-AUTH_LOGIN=unused -AUTH_PASSWORD=ex9Secret -AUTH_TYPE=exchangecode -epicenv=Prod"),
      "-AUTH_LOGIN=unused -AUTH_PASSWORD=*** -AUTH_TYPE=exchangecode -epicenv=Prod");
  // A quoted value is hidden up to its closing quote; stopping at the space would have left b" in
  // the log. The quotes and the key's own spelling are kept.
  EXPECT_EQ(FEpicLogin::HideLoginCodes("-auth_password=\"a b\" x"), "-auth_password=\"***\" x");
  EXPECT_EQ(FEpicLogin::HideLoginCodes("eos.x://epic/auth?code=C0DE&state=ST4 -ForceOpen"),
            "eos.x://epic/auth?code=***&state=*** -ForceOpen");
  EXPECT_EQ(FEpicLogin::HideLoginCodes("-ForceOpen"), "-ForceOpen");
  // The fragment is dropped along with the query, so nothing from "?" onwards remains.
  EXPECT_EQ(FEpicLogin::WithoutQuery("https://h/p?a=1#f"), "https://h/p");
}

}  // namespace
