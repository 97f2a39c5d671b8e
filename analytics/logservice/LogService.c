/* Stand-in log-service client library: queues logs per handle and appends them, one JSON line
 * each, to the project's spool file on a delivery thread. See LogServiceApi.h for the contract.
 *
 * Test builds of the same source switch failures on at compile time:
 *   LOG_SERVICE_FAIL_CREATE   create always answers NULL;
 *   LOG_SERVICE_FAIL_ADD      add_log always answers non-zero;
 *   LOG_SERVICE_OMIT_ADD_LOG  the add_log entry point is not exported.
 */
#define _GNU_SOURCE
#include "LogServiceApi.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define LS_EXPORT __attribute__((visibility("default")))
#ifdef LOG_SERVICE_OMIT_ADD_LOG
#define LS_EXPORT_ADD_LOG __attribute__((visibility("hidden")))
#else
#define LS_EXPORT_ADD_LOG LS_EXPORT
#endif

/* Largest number of logs waiting per handle; add_log refuses more. */
#define LS_QUEUE_CAPACITY 4096
/* How long the unload/exit drain may deliver before it gives up on the rest. */
#define LS_EXIT_DRAIN_SECONDS 2

typedef struct ls_line {
  char* text;
  size_t size;
} ls_line;

enum ls_stop_mode {
  LS_RUN = 0,        /* deliver as logs arrive */
  LS_DRAIN_ALL = 1,  /* destroy: deliver everything queued, then end */
  LS_DRAIN_UNTIL = 2 /* unload/exit: deliver until the deadline, then end */
};

typedef struct ls_handle {
  char* project;
  char* logstore;
  char* spool_dir_saved; /* "<project>/Saved" */
  char* spool_dir_logs;  /* "<project>/Saved/Logs" */
  char* spool_path;      /* "<project>/Saved/Logs/QuillSpool.jsonl" */

  pthread_mutex_t mutex; /* guards everything below */
  pthread_cond_t wake;
  ls_line queue[LS_QUEUE_CAPACITY];
  size_t head;
  size_t count;
  int stop_mode;
  struct timespec deadline; /* CLOCK_MONOTONIC, for LS_DRAIN_UNTIL */

  pthread_t thread;
  struct ls_handle* next; /* list of live handles, under g_handles_mutex */
} ls_handle;

static _Atomic(log_service_send_done_fn) g_send_done = NULL;
static pthread_mutex_t g_handles_mutex = PTHREAD_MUTEX_INITIALIZER;
static ls_handle* g_handles = NULL;

/* ---- text helpers ---- */

typedef struct ls_buf {
  char* data;
  size_t size;
  size_t cap;
  int failed;
} ls_buf;

static void buf_reserve(ls_buf* b, size_t extra) {
  if (b->failed || b->size + extra + 1 <= b->cap) return;
  size_t cap = b->cap ? b->cap : 256;
  while (cap < b->size + extra + 1) cap *= 2;
  char* data = realloc(b->data, cap);
  if (!data) {
    b->failed = 1;
    return;
  }
  b->data = data;
  b->cap = cap;
}

static void buf_append(ls_buf* b, const char* s, size_t n) {
  buf_reserve(b, n);
  if (b->failed) return;
  memcpy(b->data + b->size, s, n);
  b->size += n;
  b->data[b->size] = '\0';
}

static void buf_append_cstr(ls_buf* b, const char* s) {
  buf_append(b, s, strlen(s));
}

/* Appends `s` as a JSON string (quotes included). Bytes from 0x80 up pass unchanged. */
static void buf_append_json_string(ls_buf* b, const char* s) {
  static const char hex[] = "0123456789abcdef";
  buf_append(b, "\"", 1);
  for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
    switch (*p) {
      case '"':
        buf_append(b, "\\\"", 2);
        break;
      case '\\':
        buf_append(b, "\\\\", 2);
        break;
      case '\n':
        buf_append(b, "\\n", 2);
        break;
      case '\r':
        buf_append(b, "\\r", 2);
        break;
      case '\t':
        buf_append(b, "\\t", 2);
        break;
      case '\b':
        buf_append(b, "\\b", 2);
        break;
      case '\f':
        buf_append(b, "\\f", 2);
        break;
      default:
        if (*p < 0x20) {
          char esc[6] = {'\\', 'u', '0', '0', hex[*p >> 4], hex[*p & 15]};
          buf_append(b, esc, 6);
        } else {
          buf_append(b, (const char*)p, 1);
        }
    }
  }
  buf_append(b, "\"", 1);
}

static char* dup_text(const char* s) {
  size_t n = strlen(s);
  char* out = malloc(n + 1);
  if (out) memcpy(out, s, n + 1);
  return out;
}

static char* join_path(const char* a, const char* b) {
  ls_buf buf = {0};
  buf_append_cstr(&buf, a);
  buf_append(&buf, "/", 1);
  buf_append_cstr(&buf, b);
  if (buf.failed) {
    free(buf.data);
    return NULL;
  }
  return buf.data;
}

/* Cuts the last path component off `path` in place ("/a/b/c" -> "/a/b"). */
static void cut_last_component(char* path) {
  char* slash = strrchr(path, '/');
  if (!slash) {
    strcpy(path, ".");
  } else if (slash == path) {
    path[1] = '\0';
  } else {
    *slash = '\0';
  }
}

/* The project folder: three folders above the one holding this library
 * ("<project>/Binaries/Win64/aliyun/<library>"). */
static char* find_project_dir(void) {
  Dl_info info;
  if (!dladdr((void*)&aliyun_log_create, &info) || !info.dli_fname) return NULL;
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return NULL;
  for (int i = 0; i < 4; ++i) cut_last_component(resolved);
  return dup_text(resolved);
}

/* URL schemes ignore letter case. */
static int starts_with(const char* s, const char* prefix) {
  return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

/* ---- delivery ---- */

static int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

/* Appends one line to the spool file. The project folder itself is never created, so a handle
 * that outlives its project delivers nothing. Returns 0 or an errno value. */
static int deliver_line(ls_handle* h, const ls_line* line) {
  if (mkdir(h->spool_dir_saved, 0755) != 0 && errno != EEXIST) return errno;
  if (mkdir(h->spool_dir_logs, 0755) != 0 && errno != EEXIST) return errno;
  int fd = open(h->spool_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int result = write_all(fd, line->text, line->size);
  if (close(fd) != 0 && result == 0) result = errno;
  return result;
}

static int deadline_passed(const struct timespec* deadline) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > deadline->tv_sec ||
         (now.tv_sec == deadline->tv_sec && now.tv_nsec >= deadline->tv_nsec);
}

static void* delivery_thread(void* arg) {
  ls_handle* h = arg;
  pthread_mutex_lock(&h->mutex);
  for (;;) {
    while (h->count == 0 && h->stop_mode == LS_RUN) pthread_cond_wait(&h->wake, &h->mutex);
    if (h->count == 0) break;
    if (h->stop_mode == LS_DRAIN_UNTIL && deadline_passed(&h->deadline)) break;
    ls_line line = h->queue[h->head];
    h->head = (h->head + 1) % LS_QUEUE_CAPACITY;
    --h->count;
    pthread_mutex_unlock(&h->mutex);

    int result = deliver_line(h, &line);
    log_service_send_done_fn done = atomic_load(&g_send_done);
    if (done) {
      char message[256];
      const char* error = NULL;
      if (result != 0) {
        error = strerror_r(result, message, sizeof message);
      }
      done(h, (uint32_t)result, line.size, line.size, error);
    }
    free(line.text);
    pthread_mutex_lock(&h->mutex);
  }
  pthread_mutex_unlock(&h->mutex);
  return NULL;
}

static void free_handle(ls_handle* h) {
  while (h->count > 0) {
    free(h->queue[h->head].text);
    h->head = (h->head + 1) % LS_QUEUE_CAPACITY;
    --h->count;
  }
  pthread_cond_destroy(&h->wake);
  pthread_mutex_destroy(&h->mutex);
  free(h->project);
  free(h->logstore);
  free(h->spool_dir_saved);
  free(h->spool_dir_logs);
  free(h->spool_path);
  free(h);
}

/* Removes `h` from the list of live handles; 0 when it was not listed. */
static int unlist_handle(ls_handle* h) {
  int found = 0;
  pthread_mutex_lock(&g_handles_mutex);
  for (ls_handle** p = &g_handles; *p; p = &(*p)->next) {
    if (*p == h) {
      *p = h->next;
      found = 1;
      break;
    }
  }
  pthread_mutex_unlock(&g_handles_mutex);
  return found;
}

static void drain_and_join(ls_handle* h) {
  pthread_mutex_lock(&h->mutex);
  h->stop_mode = LS_DRAIN_ALL;
  pthread_cond_broadcast(&h->wake);
  pthread_mutex_unlock(&h->mutex);
  pthread_join(h->thread, NULL);
}

/* ---- entry points ---- */

LS_EXPORT void* aliyun_log_create(const char* endpoint, const char* project, const char* logstore,
                                  const char* access_key_id, const char* access_key_secret,
                                  int reserved) {
  if (!endpoint || !project || !logstore || !access_key_id || !access_key_secret) return NULL;
  if (!*project || !*logstore || !*access_key_id || !*access_key_secret || reserved != 0) {
    return NULL;
  }
  if (!starts_with(endpoint, "http://") && !starts_with(endpoint, "https://")) return NULL;
#ifdef LOG_SERVICE_FAIL_CREATE
  return NULL;
#endif
  /* The access key id and secret would authenticate requests to a real service; the stand-in
   * has none to make, so it does not keep them at all. */
  ls_handle* h = calloc(1, sizeof *h);
  if (!h) return NULL;
  char* project_dir = find_project_dir();
  h->project = dup_text(project);
  h->logstore = dup_text(logstore);
  if (project_dir) {
    h->spool_dir_saved = join_path(project_dir, "Saved");
    h->spool_dir_logs = join_path(project_dir, "Saved/Logs");
    h->spool_path = join_path(project_dir, "Saved/Logs/QuillSpool.jsonl");
  }
  free(project_dir);
  pthread_mutex_init(&h->mutex, NULL);
  pthread_cond_init(&h->wake, NULL);
  if (!h->project || !h->logstore || !h->spool_dir_saved || !h->spool_dir_logs || !h->spool_path ||
      pthread_create(&h->thread, NULL, delivery_thread, h) != 0) {
    free_handle(h);
    return NULL;
  }
  pthread_mutex_lock(&g_handles_mutex);
  h->next = g_handles;
  g_handles = h;
  pthread_mutex_unlock(&g_handles_mutex);
  return h;
}

LS_EXPORT void aliyun_log_destroy(void* handle) {
  ls_handle* h = handle;
  if (!h || !unlist_handle(h)) return;
  drain_and_join(h);
  free_handle(h);
}

LS_EXPORT void aliyun_log_set_send_done_function(log_service_send_done_fn fn) {
  atomic_store(&g_send_done, fn);
}

LS_EXPORT_ADD_LOG int32_t aliyun_log_add_log(void* handle, int32_t pair_count,
                                             const log_service_pair* pairs) {
  ls_handle* h = handle;
  if (!h || pair_count <= 0 || !pairs) return 1;
#ifdef LOG_SERVICE_FAIL_ADD
  return 2;
#endif
  /* The line is built before the lock is taken, so producers contend only for the append. */
  ls_buf line = {0};
  buf_append_cstr(&line, "{\"project\":");
  buf_append_json_string(&line, h->project);
  buf_append_cstr(&line, ",\"logstore\":");
  buf_append_json_string(&line, h->logstore);
  buf_append_cstr(&line, ",\"log\":{");
  for (int32_t i = 0; i < pair_count; ++i) {
    if (!pairs[i].key || !pairs[i].value) {
      free(line.data);
      return 3;
    }
    if (i > 0) buf_append(&line, ",", 1);
    buf_append_json_string(&line, pairs[i].key);
    buf_append(&line, ":", 1);
    buf_append_json_string(&line, pairs[i].value);
  }
  buf_append_cstr(&line, "}}\n");
  if (line.failed) {
    free(line.data);
    return 4;
  }

  int32_t result = 0;
  pthread_mutex_lock(&h->mutex);
  if (h->stop_mode != LS_RUN) {
    result = 5;
  } else if (h->count == LS_QUEUE_CAPACITY) {
    result = 6;
  } else {
    h->queue[(h->head + h->count) % LS_QUEUE_CAPACITY] = (ls_line){line.data, line.size};
    ++h->count;
    pthread_cond_signal(&h->wake);
  }
  pthread_mutex_unlock(&h->mutex);
  if (result != 0) free(line.data);
  return result;
}

/* Runs when the library is unloaded or the process exits: handles that were never destroyed
 * get at most LS_EXIT_DRAIN_SECONDS to deliver what they hold. */
__attribute__((destructor)) static void drain_live_handles(void) {
  pthread_mutex_lock(&g_handles_mutex);
  ls_handle* list = g_handles;
  g_handles = NULL;
  pthread_mutex_unlock(&g_handles_mutex);
  for (ls_handle* h = list; h; h = h->next) {
    pthread_mutex_lock(&h->mutex);
    h->stop_mode = LS_DRAIN_UNTIL;
    clock_gettime(CLOCK_MONOTONIC, &h->deadline);
    h->deadline.tv_sec += LS_EXIT_DRAIN_SECONDS;
    pthread_cond_broadcast(&h->wake);
    pthread_mutex_unlock(&h->mutex);
  }
  while (list) {
    ls_handle* next = list->next;
    pthread_join(list->thread, NULL);
    free_handle(list);
    list = next;
  }
}
