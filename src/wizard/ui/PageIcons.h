// The small pictures of pages that the progress list and the index tree share: a page on the
// web, the desktop's icon of a file type, and either of them with the green tick of a page
// indexed or the red cross of one that was not drawn over its lower right corner.
#pragma once

#include <QIcon>
#include <QString>

namespace quill::ui {

// The picture of a crawl row's icon key: "internet" (a page on the web), "x.pdf" (the desktop's
// icon of that file type, a plain file when it has none), and either with "-tick" or "-cross"
// behind it; "tick" and "cross" are the web page's. Any other key is a page on the web. Each is
// made once and kept.
QIcon PageIcon(const QString &key);

}  // namespace quill::ui
