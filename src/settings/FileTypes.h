// File-name patterns made from the per-user file-type lists (quill::g().fileTypes).
#pragma once

#include <QString>

namespace quill::fileTypes {

// "*.ext; " for every extension of every switched-on group (HTML, text, office, image).
QString IndexableFilePattern();
// "*.ext; " for every extension of the text, office and image lists, switches not consulted.
QString NonHtmlFilePattern();

// The extension an address's icon keys carry ("x" + extension, with "-tick" or "-cross" for an
// outcome): the address's last-segment extension in lower case with its dot, kept when it is
// ".xml" or when the text after the dot is a word of the office, text or image list
// (case-sensitively); otherwise empty.
QString IconExtension(const QString &address);

}  // namespace quill::fileTypes
