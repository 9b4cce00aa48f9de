// Export of the indexes as XML (one "page" element per page with the chosen page elements), and
// the "Export Indexes as XML" dialog without its display.
#pragma once

#include <QString>
#include <array>

namespace quill {

class IndexTable;

namespace exports {

// The text of one XML element: the stored field without any "&nbsp;", made well-formed. The
// stored forms "&quot;", "&lt;", "&gt;", "&amp;", "&apos;" and character references stay as
// they are (they mean in XML what they mean in the page); any other "&" (a query string's, or
// a name XML does not know) becomes "&amp;", a bare "<" or ">" its reference, and characters
// XML cannot hold are dropped.
QString XmlElementText(const QString &stored);

// The whole file, each line ended by CR LF. `include` is indexed as the page elements of the
// wizard: 0 title, 1 description, 2 URL, 3 content; elements always come in the order title,
// description, url, content_sample.
QString IndexesAsXml(const IndexTable &index, const std::array<bool, 4> &include);

}  // namespace exports

// ExportXmlDialog: which elements go into the file, and Save.
class ExportXmlModel {
public:
    enum class Outcome { StayOpen, Close };

    // Form Load: an element is ticked when it is indexed and displayed at step 5.
    void load();

    const std::array<bool, 4> &include() const { return include_; }
    void setInclude(int element, bool on) { include_.at(element) = on; }

    // Asks for the file and writes it; Close when the export is done.
    Outcome save();
    void help();

private:
    std::array<bool, 4> include_{true, true, true, true};
};

}  // namespace quill
