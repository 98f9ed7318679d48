// Tells whether the program answers a page's script message with a value made in a script context of
// its own (a second script engine instance in its process) instead of the message's own context, the
// engine's. The engine serialises a reply in its value's context and expects its own there; a reply made
// elsewhere corrupted the engine's allocator under heavy traffic, so tests check every reply.
//
// Loaded with LD_PRELOAD; QV_REPLY_PROBE names the file it writes to: "reply" once the first reply went
// through it (the probe is in place), then "own-context" once a reply is made in a context that the
// program's own code created (the engine's library creates contexts too, for the messages it hands over).
// It takes itself out of LD_PRELOAD as it loads, so the engine's processes start without it.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdint.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;
typedef struct _JSCVirtualMachine JSCVirtualMachine;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

enum { kRemembered = 64 };

static char probe_path[PATH_MAX];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static JSCContext* own_contexts[kRemembered];
static int own_count;
static int replied;
static int own_reply_noted;

__attribute__((constructor)) static void read_settings(void) {
  const char* path = getenv("QV_REPLY_PROBE");
  if (path != NULL) snprintf(probe_path, sizeof probe_path, "%s", path);
  unsetenv("LD_PRELOAD");
}

static void note(const char* line) {
  if (probe_path[0] == '\0') return;
  FILE* file = fopen(probe_path, "a");
  if (file == NULL) return;
  fputs(line, file);
  fclose(file);
}

struct Search {
  uintptr_t address;
  int object;  // the index of the loaded object holding the address; -1 while none is found
  int index;
};

static int find_object(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  struct Search* search = data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + segment->p_vaddr;
    if (segment->p_type == PT_LOAD && search->address >= start && search->address < start + segment->p_memsz) {
      search->object = search->index;
      return 1;
    }
  }
  ++search->index;
  return 0;
}

// Whether `caller` lies in the program's executable (the first object loaded) rather than in a library.
static int called_by_program(void* caller) {
  struct Search search = {(uintptr_t)caller, -1, 0};
  dl_iterate_phdr(find_object, &search);
  return search.object == 0;
}

static JSCContext* remember(JSCContext* context, void* caller) {
  if (!called_by_program(caller)) return context;
  pthread_mutex_lock(&lock);
  if (own_count < kRemembered) own_contexts[own_count++] = context;
  pthread_mutex_unlock(&lock);
  return context;
}

static int is_own(JSCContext* context) {
  int found = 0;
  pthread_mutex_lock(&lock);
  for (int i = 0; i < own_count && !found; ++i) found = own_contexts[i] == context;
  pthread_mutex_unlock(&lock);
  return found;
}

JSCContext* jsc_context_new(void) {
  JSCContext* (*real)(void) = (JSCContext* (*)(void))dlsym(RTLD_NEXT, "jsc_context_new");
  return remember(real(), __builtin_return_address(0));
}

JSCContext* jsc_context_new_with_virtual_machine(JSCVirtualMachine* machine) {
  JSCContext* (*real)(JSCVirtualMachine*) =
      (JSCContext* (*)(JSCVirtualMachine*))dlsym(RTLD_NEXT, "jsc_context_new_with_virtual_machine");
  return remember(real(machine), __builtin_return_address(0));
}

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  void (*real)(WebKitScriptMessageReply*, JSCValue*) = (void (*)(WebKitScriptMessageReply*, JSCValue*))dlsym(
      RTLD_NEXT, "webkit_script_message_reply_return_value");
  JSCContext* (*context_of)(JSCValue*) = (JSCContext* (*)(JSCValue*))dlsym(RTLD_DEFAULT, "jsc_value_get_context");
  if (!__atomic_exchange_n(&replied, 1, __ATOMIC_SEQ_CST)) note("reply\n");
  if (context_of != NULL && is_own(context_of(value)) && !__atomic_exchange_n(&own_reply_noted, 1, __ATOMIC_SEQ_CST)) {
    note("own-context\n");
  }
  real(reply, value);
}
