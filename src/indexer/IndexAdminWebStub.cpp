// Web fetches of the indexer until the HTTP side is wired in: nothing can be fetched.
#include "indexer/IndexAdmin.h"

namespace quill {

bool claIndexAdmin::OpenWebPage() { return false; }
bool claIndexAdmin::OpenWebDocument() { return false; }
void claIndexAdmin::DownloadBinaryFile() {}

}  // namespace quill
