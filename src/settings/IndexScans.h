// Scans of the page addresses stored in IndexTable after a run, and removal of the user names
// and passwords some of them carry.
#pragma once

#include <QString>

namespace quill::indexScans {

bool AnyLocalFilePages();
int CountLocalFilePages();
bool AnyRelativePages();
int CountRelativePages();
bool AnyPagesWithCredentials();
void StripPageCredentials();

// One address: a local file address ("file" prefix, exact case, 5 characters or more).
bool IsLocalFileAddress(const QString &url);
// One address: a web address whose host part is preceded by "user:password@".
bool HasCredentials(const QString &url);
// The address without its "user:password@"; unchanged when it carries none.
QString WithoutCredentials(const QString &url);

}  // namespace quill::indexScans
