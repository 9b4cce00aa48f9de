// Stand-in for the search functions until SearchScript.cpp provides them; weak, so the real
// definition wins as soon as it is linked. Delete this file together with that commit.
#include "generator/JsBuilder.h"

namespace quill::modJS {

__attribute__((weak)) void WriteSearchFunctions(PageContext &) {}

}  // namespace quill::modJS
