/* C interface of the log-service client library that the analytics SDK loads at run time.
 *
 * The SDK opens the shared library by path and binds the four entry points below by name; the
 * typedefs are the types it binds them to. The library shipped here is a stand-in: instead of
 * talking to a remote service, a background thread per handle appends every queued log as one
 * JSON line to a spool file "<project folder>/Saved/Logs/QuillSpool.jsonl", where the project
 * folder is the one that holds "Binaries/Win64/aliyun/" with the library.
 *
 * Threads and ownership:
 * - create copies the texts it keeps; it never logs or keeps the access key id or secret.
 * - add_log may be called from any number of threads at once; it copies the pairs, never
 *   blocks (a bounded queue; a non-zero result when full or shut down) and returns at once.
 * - The send-done function is called on the handle's delivery thread, once per delivered or
 *   failed log, with result 0 on success or an errno value and an error text.
 * - destroy delivers what is still queued, joins the delivery thread and frees the handle: no
 *   send-done call for that handle arrives after it returns. Handles still alive when the
 *   library is unloaded or the process exits are drained for at most 2 seconds.
 */
#ifndef ZL_ANALYTICS_LOGSERVICE_API_H
#define ZL_ANALYTICS_LOGSERVICE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One key/value pair of a log: two NUL-terminated UTF-8 texts. */
typedef struct log_service_pair {
  const char* key;
  const char* value;
} log_service_pair;

/* Reports one delivery. `handle` is the handle that queued the log; `result` is 0 on success;
 * `log_bytes` is the size of the delivered line and `compressed_bytes` what went over the wire
 * (the stand-in does not compress, so both are equal); `error` is NULL on success. */
typedef void (*log_service_send_done_fn)(void* handle, uint32_t result, size_t log_bytes,
                                         size_t compressed_bytes, const char* error);

/* Makes a handle for one project/logstore. Returns NULL when the endpoint is empty or does not
 * start with "http://" or "https://" (in any letter case), when another text is NULL or empty, or
 * when `reserved` is not 0. */
typedef void* (*log_service_create_fn)(const char* endpoint, const char* project,
                                       const char* logstore, const char* access_key_id,
                                       const char* access_key_secret, int reserved);
typedef void (*log_service_destroy_fn)(void* handle);
/* Sets the one process-wide send-done function (NULL: none). */
typedef void (*log_service_set_send_done_fn)(log_service_send_done_fn fn);
/* Queues one log of `pair_count` pairs. 0 when queued. */
typedef int32_t (*log_service_add_log_fn)(void* handle, int32_t pair_count,
                                          const log_service_pair* pairs);

void* aliyun_log_create(const char* endpoint, const char* project, const char* logstore,
                        const char* access_key_id, const char* access_key_secret, int reserved);
void aliyun_log_destroy(void* handle);
void aliyun_log_set_send_done_function(log_service_send_done_fn fn);
int32_t aliyun_log_add_log(void* handle, int32_t pair_count, const log_service_pair* pairs);

#ifdef __cplusplus
}
#endif

#endif
