#include "launcher/shell/EpicLogin.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/core/CommandLine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/http/Http.h"
#include "engine/os/Registry.h"
#include "engine/os/UriScheme.h"
#include "engine/os/UserFolders.h"
#include "launcher/shell/EpicLoginSettings.h"
#include "launcher/update/CommonFunctionLibrary.h"

namespace {

constexpr const char* kScope = "basic_profile friends_list presence";
constexpr const char* kTokenPath = "/epic/oauth/v2/token";
constexpr const char* kAuthorizePath = "/id/authorize";
constexpr const char* kStateKey = "EpicLogin";
constexpr std::size_t kLoggedBodyCap = 1024;

// application/x-www-form-urlencoded form of one value.
FString FormEncode(const FString& Value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  FString Out;
  for (const unsigned char C : Value) {
    if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
        C == '.' || C == '_' || C == '*') {
      Out += static_cast<char>(C);
    } else if (C == ' ') {
      Out += '+';
    } else {
      Out += '%';
      Out += kHex[C >> 4];
      Out += kHex[C & 15];
    }
  }
  return Out;
}

FString TrimTrailingSlashes(FString Host) {
  while (!Host.empty() && Host.back() == '/') Host.pop_back();
  return Host;
}

// The value behind the first `Key` (any case): up to "&" or a blank, enclosing quotes removed.
FString ParseQueryValue(const FString& Text, std::string_view Key) {
  const std::size_t At = eng::ifind(Text, Key);
  if (At == FString::npos) return {};
  FString Value = Text.substr(At + Key.size());
  Value = Value.substr(0, Value.find_first_of("& "));
  if (!Value.empty() && Value.front() == '"') Value.erase(0, 1);
  if (!Value.empty() && Value.back() == '"') Value.pop_back();
  return Value;
}

// Replaces `Key`'s value at every occurrence (any case) by "***"; the value ends where
// `Stops` holds a character.
void MaskValues(FString& Text, std::string_view Key, std::string_view Stops) {
  std::size_t From = 0;
  while (true) {
    const std::size_t At = eng::ifind(Text, Key, From);
    if (At == FString::npos) return;
    std::size_t Begin = At + Key.size();
    std::size_t End = Begin;
    if (End < Text.size() && Text[End] == '"') {
      // A quoted value runs to the next quote.
      const std::size_t Close = Text.find('"', End + 1);
      Begin = End + 1;
      End = Close == FString::npos ? Text.size() : Close;
    } else {
      End = Text.find_first_of(Stops, Begin);
      if (End == FString::npos) End = Text.size();
    }
    if (End > Begin) Text.replace(Begin, End - Begin, "***");
    From = Begin + (End > Begin ? 3 : 0);
  }
}

void ReplaceAll(FString& Text, const FString& What, std::string_view With) {
  if (What.empty()) return;
  for (std::size_t At = Text.find(What); At != FString::npos;
       At = Text.find(What, At + With.size())) {
    Text.replace(At, What.size(), With);
  }
}

// Masks the string values of members whose name holds "token" (any case), at any depth; true
// when one was masked.
bool MaskTokenMembers(eng::Json& Value) {
  bool bMasked = false;
  if (Value.is_object()) {
    for (auto It = Value.begin(); It != Value.end(); ++It) {
      if (It->is_string() && eng::ifind(It.key(), "token") != FString::npos) {
        *It = "***";
        bMasked = true;
      } else {
        bMasked |= MaskTokenMembers(*It);
      }
    }
  } else if (Value.is_array()) {
    for (eng::Json& Element : Value) bMasked |= MaskTokenMembers(Element);
  }
  return bMasked;
}

}  // namespace

FEpicLogin::FEpicLogin() : FEpicLogin(FHooks{}) {}

FEpicLogin::FEpicLogin(FHooks InHooks) : Hooks(std::move(InHooks)) {}

FEpicLogin::EStart FEpicLogin::BeginEpicLogin(const FString& CommandLine) {
  FString Code;
  bool bIsAuthorizationCode = false;
  if (eng::parseValue(CommandLine, "-AUTH_PASSWORD=", Code)) {
    bIsAuthorizationCode = false;
  } else {
    Code = ParseAuthorizationCode(CommandLine);
    bIsAuthorizationCode = true;
  }
  if (Code.empty()) return EStart::NoCode;
  if (!GetEpicLoginSettings()->IsComplete()) {
    ZL_LOG(LogTemp, Warning,
           "Epic::SDK login skipped: the login settings are incomplete (ClientId, "
           "ClientCredential, ApiHost and WebHost must be set, both hosts with https)");
    return EStart::SettingsMissing;
  }
  if (bIsAuthorizationCode && !TakeMatchingState(ParseAuthorizationState(CommandLine))) {
    ZL_LOG(LogTemp, Warning,
           "Epic::SDK authorisation redirect refused: its state does not match a pending login");
    return EStart::StateRefused;
  }
  EpicLoginAPI(Code, bIsAuthorizationCode);
  return bIsAuthorizationCode ? EStart::AuthorizationCode : EStart::ExchangeCode;
}

bool FEpicLogin::EpicLoginAPI(const FString& Code, bool bIsAuthorizationCode) {
  const UEpicLoginSettings* Settings = GetEpicLoginSettings();
  if (!Settings->IsComplete() || bRequestSent) return false;
  bRequestSent = true;
  bRequestInFlight = true;
  PendingCode = Code;

  eng::http::Request Request;
  Request.verb = "POST";
  Request.url = GetTokenUrl();
  Request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Authorization", "Basic " + Settings->ClientCredential}};
  Request.body = bIsAuthorizationCode
                     ? "grant_type=authorization_code&code=" + FormEncode(Code)
                     : "grant_type=exchange_code&exchange_code=" + FormEncode(Code);
  Request.body += "&scope=";
  Request.body += kScope;
  std::weak_ptr<FEpicLogin> Weak = weak_from_this();
  Request.onComplete = [Weak](eng::http::Response* Response, bool bSucceeded) {
    if (auto Self = Weak.lock()) Self->OnEpicLoginResponse(Response, bSucceeded);
  };
  if (eng::http::Manager::get().send(std::move(Request)) == 0) {
    bRequestInFlight = false;
    Outcome = EOutcome::NoConnection;
    return false;
  }
  return true;
}

void FEpicLogin::OnEpicLoginResponse(eng::http::Response* Response, bool bConnected) {
  bRequestInFlight = false;
  if (!bConnected || !Response) {
    Outcome = EOutcome::NoConnection;
    ZL_LOG(LogTemp, Warning, "Epic::SDK Login request got no answer from %s",
           WithoutQuery(GetTokenUrl()));
    return;
  }
  const int Status = Response->code;
  if (Status == 400) {
    if (TryOpenContinuationUrl(Response->body)) {
      Outcome = EOutcome::ContinuationOpened;
      RegisterUriScheme();
      if (Hooks.ExitDelaySeconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(Hooks.ExitDelaySeconds));
      }
      if (Hooks.RequestExit) Hooks.RequestExit();
      return;
    }
    Outcome = EOutcome::Failed;
    ZL_LOG(LogTemp, Error, "Epic::SDK Login Failed! Response [%d %s]", Status,
           BodyForLog(Response->body));
    return;
  }
  if (Status >= 200 && Status <= 206) {
    eng::Json Body;
    if (!eng::parseJson(Response->body, Body) || !Body.is_object()) {
      Outcome = EOutcome::NotJson;
      ZL_LOG(LogTemp, Warning, "Epic::SDK Login answer %d is not JSON", Status);
      return;
    }
    FString Token;
    if (auto It = Body.find("refresh_token"); It != Body.end() && It->is_string()) {
      Token = It->get<FString>();
    }
    if (Token.empty()) {
      Outcome = EOutcome::TokenEmpty;
      ZL_LOG(LogTemp, Error, "Epic::SDK Login Token Is NULL!");
      return;
    }
    if (WriteLoginTokenToRegistry(kTokenKey, kTokenValue, Token, Hooks.TokenRegistryPath)) {
      Outcome = EOutcome::TokenStored;
      ZL_LOG(LogTemp, Log, "Epic::SDK Write Login Token Success!");
    } else {
      Outcome = EOutcome::TokenWriteFailed;
      ZL_LOG(LogTemp, Error, "Epic::SDK Write Login Token To Registry Is Failed!");
    }
    return;
  }
  Outcome = EOutcome::Failed;
  ZL_LOG(LogTemp, Error, "Epic::SDK Login Failed! Response [%d %s]", Status,
         BodyForLog(Response->body));
}

bool FEpicLogin::TryOpenContinuationUrl(const FString& ResponseBody) {
  eng::Json Body;
  if (!eng::parseJson(ResponseBody, Body) || !Body.is_object()) return false;
  FString ContinuationUrl;
  if (auto It = Body.find("continuationUrl"); It != Body.end() && It->is_string()) {
    ContinuationUrl = It->get<FString>();
  }
  if (ContinuationUrl.empty()) return false;
  const FString State = MakeState();
  if (!StoreState(State)) {
    ZL_LOG(LogTemp, Error, "Epic::SDK the login state could not be stored in %s",
           Hooks.StateStorePath.empty() ? DefaultStateStorePath() : Hooks.StateStorePath);
    return false;
  }
  const FString Page = GetAuthorizePageUrl(State);
  UCommonFunctionLibrary::LaunchUrl(Page);
  ZL_LOG(LogTemp, Log, "Epic::SDK %s", WithoutQuery(Page));
  // The continuation address may carry a session in its query: the body is logged without it.
  Body["continuationUrl"] = WithoutQuery(ContinuationUrl);
  ZL_LOG(LogTemp, Log, "Epic::SDK TryOpenContinuationUrl Success! [%s %s]",
         WithoutQuery(ContinuationUrl), BodyForLog(eng::writeJsonCondensed(Body)));
  return true;
}

bool FEpicLogin::RegisterUriScheme() {
  FString Program = Hooks.ProgramPath;
  if (Program.empty()) {
    std::error_code Error;
    Program = std::filesystem::read_symlink("/proc/self/exe", Error).string();
  }
  eng::os::Registry Registry(Hooks.TokenRegistryPath);
  errno = 0;
  const eng::os::urischeme::Result Result =
      eng::os::urischeme::registerUriScheme(Registry, GetUriScheme(), Program);
  if (!Result.registry) {
    ZL_LOG(LogTemp, Error, "Failed to create URI scheme root key. Error: %d", errno);
    return false;
  }
  if (!Result.handlerEntry) {
    ZL_LOG(LogTemp, Error, "Failed to create command key. Error: %d", errno);
    return false;
  }
  return true;
}

FString FEpicLogin::ParseAuthorizationCode(const FString& CommandLine) {
  return ParseQueryValue(CommandLine, "code=");
}

FString FEpicLogin::ParseAuthorizationState(const FString& CommandLine) {
  return ParseQueryValue(CommandLine, "state=");
}

bool FEpicLogin::WriteLoginTokenToRegistry(const FString& SubKey, const FString& ValueName,
                                           const FString& Token, const FString& RegistryPath) {
  eng::os::Registry Registry(RegistryPath);
  return Registry.setString(SubKey, ValueName, Token);
}

FString FEpicLogin::HideLoginCodes(const FString& CommandLine) {
  FString Text = CommandLine;
  MaskValues(Text, "-AUTH_PASSWORD=", " \t,)");
  MaskValues(Text, "code=", "& \t\"");
  MaskValues(Text, "state=", "& \t\"");
  return Text;
}

FString FEpicLogin::WithoutQuery(const FString& Url) {
  return Url.substr(0, Url.find_first_of("?#"));
}

FString FEpicLogin::DefaultStateStorePath() {
  return eng::os::configHome() + "/ZelanLauncher/EpicLoginState.json";
}

FString FEpicLogin::GetUriScheme() const {
  return "eos." + GetEpicLoginSettings()->ClientId;
}

FString FEpicLogin::GetAuthorizePageUrl(const FString& State) const {
  const UEpicLoginSettings* Settings = GetEpicLoginSettings();
  return TrimTrailingSlashes(Settings->WebHost) + kAuthorizePath +
         "?client_id=" + Settings->ClientId + "&response_type=code&scope=" + kScope +
         "&redirect_uri=" + GetUriScheme() + "://epic/auth&state=" + State;
}

FString FEpicLogin::GetTokenUrl() const {
  return TrimTrailingSlashes(GetEpicLoginSettings()->ApiHost) + kTokenPath;
}

int64_t FEpicLogin::NowMillis() const {
  return Hooks.NowUnixMillis ? Hooks.NowUnixMillis() : eng::DateTime::utcNow().toUnixMillis();
}

FString FEpicLogin::MakeState() const {
  if (Hooks.NewState) return Hooks.NewState();
  unsigned char Bytes[16] = {};
  std::size_t Have = 0;
  while (Have < sizeof(Bytes)) {
    const ssize_t Got = getrandom(Bytes + Have, sizeof(Bytes) - Have, 0);
    if (Got > 0) {
      Have += static_cast<std::size_t>(Got);
    } else if (errno != EINTR) {
      return {};
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  FString State;
  for (const unsigned char B : Bytes) {
    State += kHex[B >> 4];
    State += kHex[B & 15];
  }
  return State;
}

bool FEpicLogin::StoreState(const FString& State) {
  if (State.empty()) return false;
  eng::os::Registry Store(Hooks.StateStorePath.empty() ? DefaultStateStorePath()
                                                       : Hooks.StateStorePath);
  return Store.setString(kStateKey, "State", State) &&
         Store.setString(kStateKey, "ExpiresAt",
                         std::to_string(NowMillis() + kStateLifetimeMillis));
}

bool FEpicLogin::TakeMatchingState(const FString& State) {
  eng::os::Registry Store(Hooks.StateStorePath.empty() ? DefaultStateStorePath()
                                                       : Hooks.StateStorePath);
  FString Stored;
  FString ExpiresText;
  if (!Store.getString(kStateKey, "State", Stored) || Stored.empty()) return false;
  Store.getString(kStateKey, "ExpiresAt", ExpiresText);
  int64_t ExpiresAt = 0;
  std::from_chars(ExpiresText.data(), ExpiresText.data() + ExpiresText.size(), ExpiresAt);
  if (NowMillis() > ExpiresAt) {
    Store.deleteKey(kStateKey);
    return false;
  }
  if (State.empty() || State != Stored) return false;
  Store.deleteKey(kStateKey);
  return true;
}

FString FEpicLogin::BodyForLog(const FString& Body) const {
  // Only the head is looked at: whatever lies past the cut is never logged.
  FString Text = Body.substr(0, kLoggedBodyCap * 8);
  eng::Json Parsed;
  if (eng::parseJson(Text, Parsed) && MaskTokenMembers(Parsed)) {
    Text = eng::writeJsonCondensed(Parsed);
  }
  ReplaceAll(Text, PendingCode, "***");
  ReplaceAll(Text, FormEncode(PendingCode), "***");
  ReplaceAll(Text, GetEpicLoginSettings()->ClientCredential, "***");
  if (Body.size() > kLoggedBodyCap) {
    Text.resize(std::min(Text.size(), kLoggedBodyCap));
    Text += " ...(" + std::to_string(Body.size()) + " bytes)";
  }
  return Text;
}
