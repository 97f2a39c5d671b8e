// FEpicLogin: hands a store account login to the game.
//
// When the store starts the launcher it passes a one-time exchange code ("-AUTH_PASSWORD=");
// when the browser comes back from the store's authorisation page, the launcher is started with
// the redirect address "eos.<client id>://epic/auth?code=...&state=...". BeginEpicLogin() finds
// the code and exchanges it at the account service's token endpoint; a successful answer's
// refresh token is stored for the game as the registry value "EosToken" of the key
// "Zelan-Win64-Shipping" (the per-user registry store: mode 0600, written atomically). An answer
// 400 with a "continuationUrl" means the user must first authorise the launcher: the
// authorisation page opens in the browser with a fresh random OAuth state, the URI scheme is
// registered (registry key and desktop handler entry) and the launcher exits.
//
// Secrets. The client id, credential and hosts come from UEpicLoginSettings; while they are
// incomplete (or a host is not https) a code on the command line only earns one warning. The
// credential travels only in the Authorization header to the configured https API host. Codes,
// tokens and the credential never reach a log line: bodies in error lines are cut at 1 KiB and
// have those values masked, addresses are logged without their query, and HideLoginCodes()
// masks the codes of a command line before it is logged. The code is form-encoded in the body.
//
// OAuth state. The authorisation page carries a random state that is kept, with its expiry, in
// a private store (a registry store file of its own, mode 0600). A redirect is exchanged only
// when its state matches a stored one that has not expired; the state is then used up. The
// exchange-code path needs no state.
//
// Threads: main thread only. The token request runs in the engine's HTTP layer, whose
// completion arrives on the main thread; the completion holds this object weakly.
// Ownership: the game instance owns the one object for the life of the process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Strings.h"

namespace eng::http {
struct Response;
}

class FEpicLogin : public std::enable_shared_from_this<FEpicLogin> {
 public:
  // Seams of the login; every member left empty takes the program's own behaviour.
  struct FHooks {
    std::function<int64_t()> NowUnixMillis;  // default: the process clock
    std::function<FString()> NewState;       // default: 16 random bytes as hex
    std::function<void()> RequestExit;       // asked for after the authorisation page opened
    FString ProgramPath;                     // default: the running executable
    FString StateStorePath;                  // default: DefaultStateStorePath()
    FString TokenRegistryPath;               // default: the per-user registry store
    double ExitDelaySeconds = 0.5;           // main-thread sleep before the exit
  };

  // What BeginEpicLogin() did.
  enum class EStart {
    NoCode,            // no code on the command line: nothing happened
    SettingsMissing,   // a code, but the login settings are incomplete: one warning
    StateRefused,      // an authorisation code whose state did not match: no request
    ExchangeCode,      // token request sent for the store's exchange code
    AuthorizationCode  // token request sent for a redirect's authorisation code
  };

  // What the last token answer led to.
  enum class EOutcome {
    Pending,             // no answer yet (or no request)
    NoConnection,        // no response at all
    TokenStored,         // "EosToken" written
    TokenEmpty,          // success without a refresh token
    TokenWriteFailed,    // the token store could not be written
    NotJson,             // success whose body is no JSON
    ContinuationOpened,  // authorisation page opened, scheme registered, exit asked for
    Failed               // any other answer: logged with status and body
  };

  FEpicLogin();
  explicit FEpicLogin(FHooks Hooks);

  // Looks for a code on CommandLine and sends the token request (see EStart).
  EStart BeginEpicLogin(const FString& CommandLine);
  // Sends the token request for Code; false when none was sent (settings incomplete).
  bool EpicLoginAPI(const FString& Code, bool bIsAuthorizationCode);
  // Completion of the token request (main thread).
  void OnEpicLoginResponse(eng::http::Response* Response, bool bConnected);
  // The authorisation page opens when Body is JSON with a non-empty "continuationUrl".
  bool TryOpenContinuationUrl(const FString& ResponseBody);
  // Registers "eos.<client id>" to start this program with the redirect address.
  bool RegisterUriScheme();

  // The value of "code=" (first occurrence, any case) cut at "&" or a blank, quotes removed.
  static FString ParseAuthorizationCode(const FString& CommandLine);
  // The value of "state=" in the same way.
  static FString ParseAuthorizationState(const FString& CommandLine);
  // Writes Token (UTF-8) as the string value ValueName of SubKey in the registry store at
  // RegistryPath (empty: the per-user store); false when it could not be written.
  static bool WriteLoginTokenToRegistry(const FString& SubKey, const FString& ValueName,
                                        const FString& Token, const FString& RegistryPath = {});
  // CommandLine with the values of "-AUTH_PASSWORD=", "code=" and "state=" replaced by "***".
  static FString HideLoginCodes(const FString& CommandLine);
  // Text without its query ("?..." and "#...").
  static FString WithoutQuery(const FString& Url);
  // "<config home>/ZelanLauncher/EpicLoginState.json"
  static FString DefaultStateStorePath();

  // "eos." + client id.
  FString GetUriScheme() const;
  // The authorisation page with the given OAuth state.
  FString GetAuthorizePageUrl(const FString& State) const;
  FString GetTokenUrl() const;

  EOutcome GetOutcome() const { return Outcome; }
  bool IsRequestInFlight() const { return bRequestInFlight; }

  // Registry key and value of the stored refresh token.
  static constexpr const char* kTokenKey = "Zelan-Win64-Shipping";
  static constexpr const char* kTokenValue = "EosToken";
  // A stored state is accepted for this long after the page opened.
  static constexpr int64_t kStateLifetimeMillis = int64_t{30} * 60 * 1000;

 private:
  int64_t NowMillis() const;
  FString MakeState() const;
  bool StoreState(const FString& State);
  bool TakeMatchingState(const FString& State);
  // Body cut at 1 KiB with the code, the credential and token values masked.
  FString BodyForLog(const FString& Body) const;

  FHooks Hooks;
  FString PendingCode;  // the code of the request in flight, only to mask it in logged bodies
  bool bRequestSent = false;
  bool bRequestInFlight = false;
  EOutcome Outcome = EOutcome::Pending;
};
