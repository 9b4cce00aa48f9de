// The two size figures the Alter Indexes dialog works out when it opens: an estimate of the
// search page without the page bodies, and the size of the page generated last.
#pragma once

#include "settings/Project.h"

#include <QString>

#include <optional>

namespace quill::alter {

struct SizeBaseline {
    // Characters of the page without any body: per page its URL, title and description and 20,
    // a fixed 11,221, and 1,150 times the length of the word the script names are made from.
    qint32 baseSize = 0;
    // The bytes of the last generated page as written; -1 before any page was made.
    qint64 pageBytes = -1;
};

// `encryptionWord` is advanced setting 42; wherever the generator does not draw the names from
// it (ScriptNames::namesFromWord), the names are the short ones, counted as 3 characters.
SizeBaseline CalculateBaseSize(const IndexTable &index, const QString &encryptionWord,
                               std::optional<qint64> pageBytes);
// The same from the program-wide data: the page of the last build as Save writes it.
SizeBaseline CalculateBaseSize();

}  // namespace quill::alter
