// Document conversion of the indexer until the office and PDF converters are wired in: a
// document gives no text, so it ends "Error Opening Page".
#include "indexer/IndexAdmin.h"

namespace quill {

bool claIndexAdmin::ConvertDocument() { return false; }

}  // namespace quill
