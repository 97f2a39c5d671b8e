// Compile-time presence of the facade's functions, for the table of what each build has.
#pragma once

#include "analytics/NewQuillSubsystem.h"

namespace quilltest {

// Works out at compile time which facade functions can be called on a type T, and lists the
// answers by name. Each use of the macro defines one has_ constant from a requires expression;
// since the call depends on T, one that does not compile yields false instead of stopping the
// build. Tests of both builds walk the same kFacadeMembers rows, and launcherOnly says which of
// them the self-updater's build should lack.
#define QUILLTEST_MEMBER(Name, ...)             \
  template <class T>                            \
  constexpr bool has_##Name = requires(T & s) { \
    s.Name(__VA_ARGS__);                        \
  };

// The calls are never executed, so the arguments only need to convert to the parameter types. A
// function whose parameters no longer fit therefore counts as absent, just like a removed one.
QUILLTEST_MEMBER(Init, OnQuillInitCallback{})
QUILLTEST_MEMBER(SetLogCallBack, OnQuillLogCallback{})
QUILLTEST_MEMBER(setChannelInfo, "", "", "")
QUILLTEST_MEMBER(UploadTrackLog, "", "")
QUILLTEST_MEMBER(SetPublicAttribute, "")
QUILLTEST_MEMBER(GetSDKVersion)
QUILLTEST_MEMBER(GetDeviceKey)
QUILLTEST_MEMBER(Login, "", "")
QUILLTEST_MEMBER(QuillExit)
QUILLTEST_MEMBER(AsyncTrackLog, "", "")
QUILLTEST_MEMBER(FlushAsyncTrackQueues)
QUILLTEST_MEMBER(GetStatistics)
QUILLTEST_MEMBER(SetAsyncTrackConfig, {})
QUILLTEST_MEMBER(ShutdownAsyncTrackSystem)
QUILLTEST_MEMBER(SetSelfEventAttribute, "")
QUILLTEST_MEMBER(ClearSelfEventAttribute)
QUILLTEST_MEMBER(SetAllEventAttribute, "")
QUILLTEST_MEMBER(ClearAllEventAttribute)
QUILLTEST_MEMBER(SetClientVersion, "")
QUILLTEST_MEMBER(GetBrand)
QUILLTEST_MEMBER(GetClientVersionCode)
QUILLTEST_MEMBER(CloseGetCAID)
#undef QUILLTEST_MEMBER

struct MemberRow {
  // Compared as text in launcherOnly, so the spelling must be the same in both lists.
  const char* name;
  bool present;
};

// A new function needs a macro line above and a row here, plus an entry in launcherOnly if the
// self-updater's build lacks it.
template <class T>
constexpr MemberRow kFacadeMembers[] = {
    {"Init", has_Init<T>},
    {"SetLogCallBack", has_SetLogCallBack<T>},
    {"setChannelInfo", has_setChannelInfo<T>},
    {"UploadTrackLog", has_UploadTrackLog<T>},
    {"SetPublicAttribute", has_SetPublicAttribute<T>},
    {"GetSDKVersion", has_GetSDKVersion<T>},
    {"GetDeviceKey", has_GetDeviceKey<T>},
    {"Login", has_Login<T>},
    {"QuillExit", has_QuillExit<T>},
    {"AsyncTrackLog", has_AsyncTrackLog<T>},
    {"FlushAsyncTrackQueues", has_FlushAsyncTrackQueues<T>},
    {"GetStatistics", has_GetStatistics<T>},
    {"SetAsyncTrackConfig", has_SetAsyncTrackConfig<T>},
    {"ShutdownAsyncTrackSystem", has_ShutdownAsyncTrackSystem<T>},
    {"SetSelfEventAttribute", has_SetSelfEventAttribute<T>},
    {"ClearSelfEventAttribute", has_ClearSelfEventAttribute<T>},
    {"SetAllEventAttribute", has_SetAllEventAttribute<T>},
    {"ClearAllEventAttribute", has_ClearAllEventAttribute<T>},
    {"SetClientVersion", has_SetClientVersion<T>},
    {"GetBrand", has_GetBrand<T>},
    {"GetClientVersionCode", has_GetClientVersionCode<T>},
    {"CloseGetCAID", has_CloseGetCAID<T>},
};

// The functions only the launcher's build has.
inline bool launcherOnly(const std::string& name) {
  for (const char* n : {"AsyncTrackLog", "FlushAsyncTrackQueues", "GetStatistics",
                        "SetAsyncTrackConfig", "ShutdownAsyncTrackSystem", "SetSelfEventAttribute",
                        "ClearSelfEventAttribute", "SetAllEventAttribute", "ClearAllEventAttribute",
                        "SetClientVersion", "GetBrand", "GetClientVersionCode", "CloseGetCAID"}) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace quilltest
