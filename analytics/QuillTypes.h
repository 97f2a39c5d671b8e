// Types that callers of the analytics SDK see: the user enumerations, the pool configuration,
// the three delegate signatures and the log category `LogQuill`.
//
// Delegates are not synchronised; the SDK invokes them under its own lock (log and dynamic
// callbacks) or after releasing it (the init callback), on the thread that made the call.
#pragma once

#include "analytics/QuillProfile.h"
#include "engine/core/Delegate.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"

#include <cstdint>

// Only the asynchronous track pool and the subsystem's pool functions write here; every other
// message of the SDK goes to the caller's log delegate.
inline constexpr eng::LogCategory LogQuill{"LogQuill"};

// Subject of a user-property document.
enum class EQuillUserType : uint8_t {
  DEVICE = 0,              // the device
  ACCOUNT = 1,             // the logged-in account
  ROLE = 2,                // the logged-in role
  DEVICE_AND_ACCOUNT = 3,  // device and account
  DEVICE_AND_ROLE = 4,     // device and role
  ACCOUNT_AND_ROLE = 5,    // account and role
  ALL = 6,                 // device, account and role
};

// Operation of a user-property document.
enum class EQuillUserEventType : uint8_t {
  user_set = 0,          // set the properties
  user_set_once = 1,     // set them unless already set
  user_add = 2,          // add numbers to them
  user_unset = 3,        // remove them
  user_del = 4,          // delete the user
  user_append = 5,       // append to list properties
  user_uniq_append = 6,  // append to list properties, without duplicates
};

#if !ZL_QUILL_LISTENER
// Configuration of the asynchronous track pool.
struct QuillAsyncTrackConfig {
  int32_t ThreadPoolSize = 1;    // number of worker threads
  int32_t QueueCapacity = 1000;  // largest number of items queued per worker
};
#endif

// Result of Init; ErrorMsg is empty on success.
using OnQuillInitCallback = eng::Delegate<void(bool bIsSuccess, const FString& ErrorMsg)>;
// Receives every message of the SDK's implementation.
using OnQuillLogCallback = eng::Delegate<void(const FString& ErrorMsg)>;
// Returns the text of a JSON object of dynamic properties, asked for every track document.
using OnQuillDynamicCallback = eng::Delegate<FString()>;
