/*
 * Parses a downloaded body, looks up one member and reports through the enum how far it got.
 */
#include "launcher/update/ExamineFile.h"

EExamineFile ReadExamineFile(std::string_view body, int64_t& version, ERefusalLog log) {
  eng::Json root;
  FString why;
  if (!ParseRemoteObject(body, root, why)) {
    // Only this refusal obeys the log choice; an unusable number is logged regardless.
    if (log == ERefusalLog::Reader) LogRefusedDocument("LauncherExamineFile.json", why);
    return EExamineFile::NotJson;
  }
  const eng::Json* member = FindMemberIgnoringCase(root, "LauncherVersion");
  // Missing and null count alike, without a log line.
  if (!member || member->is_null()) return EExamineFile::NoVersion;
  if (!ReadRemoteInt64(*member, version)) {
    LogRefusedDocument("LauncherExamineFile.json",
                       "\"LauncherVersion\" is not a number in the 64-bit range");
    return EExamineFile::NoVersion;
  }
  return EExamineFile::Version;
}
