// File-name patterns made from the per-user file-type lists (quill::g().fileTypes).
#pragma once

#include <QString>

namespace quill::fileTypes {

// "*.ext; " for every extension of every switched-on group (HTML, text, office, image).
QString IndexableFilePattern();
// "*.ext; " for every extension of the text, office and image lists, switches not consulted.
QString NonHtmlFilePattern();

}  // namespace quill::fileTypes
