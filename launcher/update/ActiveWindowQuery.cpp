/*
 * Looks up the query on each call, so a replacement takes effect at the next call; InstalledQuery
 * is not owned.
 */
#include "launcher/update/ActiveWindowQuery.h"

namespace {
FHeadlessWindowQuery HeadlessQuery;
IActiveWindowQuery* InstalledQuery = nullptr;
}  // namespace

IActiveWindowQuery& GetActiveWindowQuery() {
  return InstalledQuery ? *InstalledQuery : HeadlessQuery;
}

void SetActiveWindowQuery(IActiveWindowQuery* query) {
  InstalledQuery = query;
}
