#include "alter/IndexImport.h"

#include "generator/ExportIndexes.h"
#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"

#include <QStringDecoder>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace quill::alter {

namespace {

// The file is read in blocks of this size: the import holds the records it has read and a
// block, never the whole file besides them.
constexpr qsizetype kBlockBytes = qsizetype(1) << 20;

// A line as the configuration reader takes it: UTF-8, or Windows-1252 when it is no valid UTF-8
// (a file saved again by an editor of that code page).
QString decodeLine(QByteArrayView bytes) {
    // The file's byte-order mark is passed over before; one at a line's start is text.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return config::DecodeWindows1252(bytes.toByteArray());
    return text;
}

// A file in UTF-16 rather than the UTF-8 the exports write: a byte-order mark of UTF-16, or NUL
// bytes in every other place of the first bytes, as text of mostly Latin letters has in UTF-16
// (a quarter or more of those places, and few in the others, which tells it from other files
// holding NUL bytes).
bool looksWide(QByteArrayView start) {
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) return true;
    const QByteArrayView head = start.first(qMin<qsizetype>(start.size(), 4096));
    qsizetype nul[2] = {0, 0};
    for (qsizetype i = 0; i < head.size(); ++i)
        if (head[i] == '\0') ++nul[i & 1];
    const qsizetype places = head.size() / 2;
    const auto wide = [places](qsizetype many, qsizetype few) { return many > 0 && many * 4 >= places && few * 10 <= many; };
    return wide(nul[0], nul[1]) || wide(nul[1], nul[0]);
}

// The lines of a file read in blocks, decoded one at a time, each with the line end that closed
// it: CR LF, LF or CR; a last line without an end counts, a line end at the very end of the
// file starts no further line.
class LineReader {
public:
    // `size`: the file's size when it was opened; a small file takes a small block.
    LineReader(int fd, qint64 size) : fd_(fd), block_(qsizetype(qBound<qint64>(4096, size + 1, kBlockBytes))) {}

    // The next line and its end ("" for the last line of a file without a last line end);
    // false at the end of the file or on a failure (`why` then says what went wrong).
    bool next(QString &line, QString &end) {
        for (;;) {
            const qsizetype size = buffer_.size();
            const char *data = buffer_.constData();
            // Where the last look stopped: a long line is scanned once, not again at every block.
            qsizetype stop = scan_;
            while (stop < size && data[stop] != '\r' && data[stop] != '\n') ++stop;
            scan_ = stop;
            // A CR at the end of what is read may be the first half of a CR LF.
            const bool whole = stop < size && (data[stop] == '\n' || stop + 1 < size || atEnd_);
            if (whole || (atEnd_ && stop > pos_)) {
                const QByteArrayView bytes(data + pos_, stop - pos_);
                line = decodeLine(bytes);
                if (stop + 1 < size && data[stop] == '\r' && data[stop + 1] == '\n') end = QStringLiteral("\r\n");
                else if (stop < size) end = QString(QLatin1Char(data[stop]));
                else end.clear();
                ++number_;
                if (nulAt_ < 0 && bytes.contains('\0')) nulAt_ = number_;
                pos_ = scan_ = stop + end.size();
                return true;
            }
            if (atEnd_ || !fill()) return false;
        }
    }

    qint64 lineNumber() const { return number_; }
    // Whether the file begins with a byte-order mark, as the CSV export writes it and the text
    // export does not.
    bool marked() const { return marked_; }
    // The first line holding a NUL byte, which no export writes; -1 when there is none so far.
    qint64 nulLine() const { return nulAt_; }
    const QString &why() const { return why_; }

private:
    // Reads the next block after what is left of the current one.
    bool fill() {
        buffer_.remove(0, pos_);
        scan_ -= pos_;
        pos_ = 0;
        const qsizetype had = buffer_.size();
        buffer_.resize(had + block_);
        ssize_t n;
        do n = ::read(fd_, buffer_.data() + had, size_t(block_));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            buffer_.resize(had);
            why_ = QStringLiteral("it cannot be read");
            return false;
        }
        buffer_.resize(had + n);
        if (n == 0) atEnd_ = true;
        const bool first = read_ == 0;
        read_ += n;
        // The file may grow while it is read.
        if (read_ > MaxImportFileSize) {
            why_ = QStringLiteral("it is larger than ") + userSettings::SizeLimitText(MaxImportFileSize);
            return false;
        }
        if (first && n > 0) {
            if (looksWide(buffer_)) {
                why_ = QStringLiteral("it is in UTF-16, not in UTF-8 as the exports are written; "
                                      "save it as UTF-8 and import it again");
                return false;
            }
            if (buffer_.startsWith("\xEF\xBB\xBF")) {  // the CSV export's byte-order mark
                pos_ = scan_ = 3;
                marked_ = true;
            }
        }
        return true;
    }

    int fd_;
    qsizetype block_;
    QByteArray buffer_;
    qsizetype pos_ = 0;   // where the next line begins
    qsizetype scan_ = 0;  // how far the next line end has been looked for
    qint64 read_ = 0, number_ = 0, nulAt_ = -1;
    bool atEnd_ = false;
    bool marked_ = false;
    QString why_;
};

// The records of a CSV export, fed one line at a time. A field that begins with a double quote
// runs to the closing quote ("" standing for one quote, separators and line breaks included),
// as the export writes a field that holds any of them; any other field runs to the separator.
class CsvRecords {
public:
    explicit CsvRecords(QChar sep) : sep_(sep) {}

    // Takes line `number`, ended by `end`. True when it completes a record, which `fields` then
    // holds; false while a quoted field goes on, or on an error (`why` then says what and where).
    bool feed(const QString &line, const QString &end, qint64 number, QStringList &fields) {
        if (!inQuotes_) recordLine_ = number;
        const qsizetype size = line.size();
        qsizetype at = 0;
        while (at <= size) {
            if (inQuotes_) {
                const qsizetype quote = line.indexOf(u'"', at);
                if (quote < 0) {
                    field_ += QStringView(line).sliced(at);
                    field_ += end;  // the line break is the field's own
                    return false;
                }
                field_ += QStringView(line).sliced(at, quote - at);
                if (quote + 1 < size && line[quote + 1] == u'"') {
                    field_ += u'"';
                    at = quote + 2;
                    continue;
                }
                inQuotes_ = false;
                at = quote + 1;
                if (at < size && line[at] != sep_) {
                    why_ = QStringLiteral("line %1 has text after the closing quote of a field").arg(number);
                    return false;
                }
            } else if (at < size && line[at] == u'"') {  // a quote at a field's start
                inQuotes_ = true;
                quoteLine_ = number;
                ++at;
                continue;
            } else {
                qsizetype stop = line.indexOf(sep_, at);
                if (stop < 0) stop = size;
                field_ += QStringView(line).sliced(at, stop - at);
                at = stop;
            }
            // At a separator or at the end of the line: the field is whole.
            fields_ << std::exchange(field_, QString());
            if (at >= size) break;
            ++at;  // past the separator
            if (at == size) {  // a separator last: an empty field ends the record
                fields_ << QString();
                break;
            }
        }
        fields = std::exchange(fields_, QStringList());
        return true;
    }

    // After the last line: why the file ends inside a quoted field; empty when it does not.
    QString unfinished() const {
        return inQuotes_ ? QStringLiteral("the quoted field that begins on line %1 is never closed").arg(quoteLine_)
                         : QString();
    }
    const QString &why() const { return why_; }
    qint64 recordLine() const { return recordLine_; }
    // Whether the lines fed so far end inside a quoted field, whose next line is the field's.
    bool inQuotedField() const { return inQuotes_; }

private:
    QChar sep_;
    QStringList fields_;
    QString field_;
    bool inQuotes_ = false;
    qint64 recordLine_ = 0, quoteLine_ = 0;
    QString why_;
};

// The separator of a CSV export with its header line ("URL", separator, "Title", ...); empty
// when the first line is no such header (the text form, or a CSV without header). The export
// writes the names bare; a spreadsheet that quotes every text cell saves them in quotes
// ("URL","Title",...), read as the fields of any other line are.
QString csvSeparator(const QString &firstLine) {
    qsizetype after = 0;
    if (firstLine.startsWith(QLatin1String("URL"))) after = 3;
    else if (firstLine.startsWith(QLatin1String("\"URL\""))) after = 5;
    if (after == 0 || firstLine.size() <= after) return QString();
    const QChar sep = firstLine[after];
    if (sep == u'"') return QString();
    CsvRecords header(sep);
    QStringList names;
    if (!header.feed(firstLine, QStringLiteral("\r\n"), 1, names)) return QString();
    return names == QStringList{QStringLiteral("URL"), QStringLiteral("Title"), QStringLiteral("Description"),
                                QStringLiteral("Content")}
               ? QString(sep)
               : QString();
}

IndexTable::Record importedRecord(const QString &url, const QString &title, const QString &description,
                                  const QString &content) {
    // The key gets its page number once the record is appended.
    return {QString(), url, title, description, content};
}

// Whether `line` reads as one whole record of a CSV export with the separator `sep`, by the
// rules a CSV with its header line is read with: four fields, or more with the comma, as an
// export written before fields were quoted has them.
bool readsAsCsvRecord(const QString &line, QChar sep) {
    if (line.count(sep) < 3) return false;  // fewer than four fields, quoted or not
    CsvRecords csv(sep);
    QStringList fields;
    if (!csv.feed(line, QStringLiteral("\r\n"), 1, fields)) return false;
    return sep == u',' ? fields.size() >= 4 : fields.size() == 4;
}

// The separator, as its box shows it, with which every one of `lines` reads as a whole record of
// a CSV export; empty when there is none. Such lines are a CSV export without its header line:
// read four to a page, each page's address would be a whole line of it, another page's title,
// description and text and all.
QString csvRecordsSeparator(const QString *lines, int count) {
    for (const QString &box : ExportIndexesModel::separatorChoices()) {
        const QString sep = exports::SeparatorFromBox(box);
        if (sep.size() != 1) continue;  // the empty choice
        bool all = true;
        for (int i = 0; i < count && all; ++i) all = readsAsCsvRecord(lines[i], sep[0]);
        if (all) return box;
    }
    return QString();
}

const QString kCrLf = QStringLiteral("\r\n");

// Why the file is refused at its last line, `number`, ended by `end`: a file cut short leaves its
// last line without a line end, or with only the CR of a CR LF (a CR alone is a whole end only
// where `lineEnd`, the file's other lines' end, is one too). Empty when the line ends whole.
QString cutShort(qint64 number, const QString &end, const QString &lineEnd) {
    if (!end.isEmpty() && !(end == QLatin1String("\r") && lineEnd != end)) return QString();
    return QStringLiteral("line %1 has no whole line end, which the export gives every line: the file was cut "
                          "short there")
        .arg(number);
}

// What tells `line`, the first line of a page of the text form, for no address of a page as
// the program stores one ("begins with a blank"); empty when it may be one. A page's address is a web or file address,
// which begins with its scheme, a path, or a path relative to the search page, which begins with
// the name of a file or folder, "./" or "../"; empty for a removed page, or one added in the tree
// whose address was never typed. None begins with a blank: the indexer takes addresses from
// links with their ends trimmed, writes a web address with its blanks escaped, and an address
// typed in the tree is stored with its leading blanks taken away and a "<" written "&lt;". The
// lines of other files a CR LF and a count of lines that is a multiple of four would let through
// begin so: an XML or HTML file's with a tag or its indenting, a configuration file's with a
// section name in brackets.
QString notAnAddress(const QString &line) {
    if (line.isEmpty()) return QString();
    if (line.front().unicode() <= u' ') return QStringLiteral("begins with a blank");
    if (line.front() == u'<') return QStringLiteral("begins with \"<\" as a line of XML or HTML does");
    if (line.front() == u'[' && line.back() == u']')
        return QStringLiteral("is a name in brackets as a section of a configuration file is");
    return QString();
}

// What the import gathers before it appends: the first records, as many as the table has room
// for; the others are only counted (each is read all the same, so that one that does not parse
// is found).
struct Records {
    explicit Records(qsizetype room) : room(room) {}
    void add(IndexTable::Record &&r) {
        if (list.size() < room) list.append(std::move(r));
        else ++left;
    }
    qsizetype room;
    QList<IndexTable::Record> list;
    qint64 left = 0;  // records past the room
};

// The text form: four lines a page, every line ended by CR LF as the export ends them, the
// first line of every page an address rather than a line of a CSV export. `line` and `end` hold
// the first line. False with the reason in `why` when the file is no whole text export.
bool readTextRecords(LineReader &lines, QString &line, QString &end, Records &records, QString &why) {
    QString fields[4], ends[4];
    int have = 0;
    bool more = true;
    while (more) {
        fields[have] = std::move(line);
        ends[have] = std::move(end);
        ++have;
        // The next line is read before the page is looked at: the last line of the file may be
        // one that was cut.
        more = lines.next(line, end);
        if (why = lines.why(); !why.isEmpty()) return false;
        if (have < 4 && more) continue;
        const qint64 first = lines.lineNumber() - (more ? 1 : 0) - have + 1;
        if (const QString sep = csvRecordsSeparator(fields, have); !sep.isEmpty()) {
            why = QStringLiteral("line %1 holds no address of a page but a page of a CSV export without its header "
                                 "line (its address, title, description and content, separated by \"%2\"): a CSV "
                                 "export is read only with its header line, which tells its separator; export it "
                                 "again with the header line")
                      .arg(first)
                      .arg(sep);
            return false;
        }
        for (int i = 0; i < have; ++i) {
            if (ends[i] == kCrLf) continue;
            if (!more && i == have - 1) {
                why = cutShort(first + i, ends[i], kCrLf);
                if (!why.isEmpty()) return false;
            }
            why = QStringLiteral("line %1 ends with %2 alone, where a text export ends every line with CR LF")
                      .arg(first + i)
                      .arg(ends[i] == QLatin1String("\n") ? QStringLiteral("LF") : QStringLiteral("CR"));
            return false;
        }
        if (have != 4) {
            why = QStringLiteral("the page that begins on line %1 has %2 where a page has 4 (URL, Title, "
                                 "Description, Content)")
                      .arg(first)
                      .arg(have == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(have));
            return false;
        }
        if (const QString no = notAnAddress(fields[0]); !no.isEmpty()) {
            why = QStringLiteral("line %1 %2, where a text export begins every page with the page's address: the "
                                 "file is no text export of indexes")
                      .arg(first)
                      .arg(no);
            return false;
        }
        records.add(importedRecord(fields[0], fields[1], fields[2], fields[3]));
        have = 0;
    }
    return true;
}

// The records of the file at `fd`, in `records`; false with the reason in `why` when the file
// cannot be read or is no export. Every record is read before one is appended: a file that goes
// wrong anywhere, its last page cut short too, is no export to import.
bool readRecords(int fd, qint64 size, Records &records, QString &why) {
    LineReader lines(fd, size);
    QString line, end;
    const bool any = lines.next(line, end);
    if (why = lines.why(); !why.isEmpty()) return false;
    // An empty file holds no record; one with only the byte-order mark of a CSV export is one cut
    // before its header line.
    if (!any && !lines.marked()) return true;
    const QString sep = any ? csvSeparator(line) : QString();
    // A CSV export written without its header line: its separator could be any character, and
    // read four lines to a page as the text form is, every line would become a page of its own.
    if (sep.isEmpty() && lines.marked()) {
        why = QStringLiteral("line 1 is not the header line of a CSV export (URL, Title, Description, Content), "
                             "yet the file begins with a byte-order mark as a CSV export does: a CSV export is "
                             "read only with its header line, which tells its separator; export it again with "
                             "the header line");
        return false;
    }
    if (!sep.isEmpty()) {
        // A spreadsheet that saves the file again may end its lines otherwise than the export
        // did (LF); every line ends all the same, the last one too.
        const QString headerEnd = end;
        QString lastEnd = end;
        CsvRecords csv(sep[0]);
        QStringList f;
        // The first of the empty lines read since the last record, 0 when there is none: empty
        // lines at the end of the file (Enter pressed after the last line in an editor) are
        // passed over, as spreadsheets pass them over; one with a record after it is no page.
        qint64 emptyLine = 0;
        while (lines.next(line, end)) {
            lastEnd = end;
            // A last field without its line end may have lost its end with the line's.
            if (end.isEmpty()) {
                why = cutShort(lines.lineNumber(), end, headerEnd);
                return false;
            }
            if (line.isEmpty() && !csv.inQuotedField()) {
                if (emptyLine == 0) emptyLine = lines.lineNumber();
                continue;
            }
            if (emptyLine > 0) {
                why = QStringLiteral("line %1 has 1 field where a page has 4 (URL, Title, Description, Content)")
                          .arg(emptyLine);
                return false;
            }
            if (!csv.feed(line, end, lines.lineNumber(), f)) {
                if (!csv.why().isEmpty()) {
                    why = csv.why();
                    return false;
                }
                continue;
            }
            // An unquoted comma inside a field, in a file written before fields were quoted: the
            // content, the last and longest field, takes what is left over. Other separators
            // were never quoted before and stand in stored text (";" ends every entity), so
            // which field a spare one belongs to cannot be told.
            while (f.size() > 4 && sep == QLatin1String(",")) {
                const QString rest = f.takeLast();
                f.last() += sep + rest;
            }
            if (f.size() != 4) {
                why = QStringLiteral("line %1 has %2 where a page has 4 (URL, Title, Description, Content)")
                          .arg(csv.recordLine())
                          .arg(f.size() == 1 ? QStringLiteral("1 field") : QStringLiteral("%1 fields").arg(f.size()));
                return false;
            }
            records.add(importedRecord(f[0], f[1], f[2], f[3]));
        }
        if (why = lines.why(); !why.isEmpty()) return false;
        if (why = csv.unfinished(); !why.isEmpty()) return false;
        // A header line that is the last line has no other line to tell its end by.
        if (why = cutShort(lines.lineNumber(), lastEnd, lines.lineNumber() > 1 ? headerEnd : QString());
            !why.isEmpty())
            return false;
    } else if (!readTextRecords(lines, line, end, records, why)) {
        return false;
    }
    if (lines.nulLine() > 0) {
        why = QStringLiteral("line %1 holds a NUL byte, which no text export holds").arg(lines.nulLine());
        return false;
    }
    return true;
}

}  // namespace

ImportOutcome ImportIndexFile(IndexTable &index, const QString &path,
                              const std::function<void(int)> &pageAdded) {
    ImportOutcome out;
    // Every record is read before one is appended: a file that cannot be read, whose records do
    // not parse or do not all fit in the table, adds nothing.
    QString why;
    qint64 size = 0;
    const int fd = OpenRegularFile(path, MaxImportFileSize, &why, &size);
    if (fd < 0) {
        out.failed = true;
        // "a pipe, not a regular file" -> "it is a pipe, not a regular file";
        // "the file cannot be read" -> "it cannot be read".
        out.refused = why.startsWith(QLatin1String("the file ")) ? QStringLiteral("it") + why.mid(8)
                                                                  : QStringLiteral("it is ") + why;
        return out;
    }
    Records records(qMax(0, IndexTable::MaxPages - index.count()));
    const bool read = readRecords(fd, size, records, why);
    ::close(fd);
    if (read && records.left > 0)
        why = QStringLiteral("it holds %1 pages, and the indexes have room for %2 more (%3 at most)")
                  .arg(records.list.size() + records.left)
                  .arg(records.room)
                  .arg(IndexTable::MaxPages);
    if (!read || records.left > 0) {
        out.failed = true;
        out.refused = why;
        return out;
    }
    for (IndexTable::Record &r : records.list) {
        const int n = index.count() + 1;
        r[IndexTable::Key] = QStringLiteral("Imported Page %1: ").arg(n) + r[IndexTable::Url].toString();
        if (!index.append(r)) {
            out.failed = true;  // the table holds its greatest number of pages
            return out;
        }
        r = {};  // the table shares the texts; the list lets go of its hold
        ++out.count;
        if (pageAdded) pageAdded(n);
    }
    return out;
}

void ImportSearchEngineIndexes(IndexTable &index, const ImportHooks &hooks) {
    const QString path = hooks.chooseFile ? hooks.chooseFile() : QString();
    if (path.isEmpty()) return;  // cancelled
    if (hooks.treeHasNodes && !hooks.treeHasNodes() && hooks.buildTreeNodes) hooks.buildTreeNodes();

    const ImportOutcome out = ImportIndexFile(index, path, hooks.addTreeNode);
    if (out.failed) {
        QString text;
        if (!out.refused.isEmpty())
            text = QStringLiteral("Could not import ") + path + QStringLiteral(": ") + out.refused;
        else
            text = QStringLiteral("There was an error importing the text indexes.");
        // The records before the error stay: say so, so a partial import is not taken for none.
        if (out.count > 0)
            text += QStringLiteral(" The %1 index entries before it were imported.").arg(out.count);
        showMessage(text, QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
        return;
    }
    if (hooks.hideDialog) hooks.hideDialog();
    showMessage(QStringLiteral("Imported %1 index entries").arg(out.count),
                QStringLiteral("Quillmaze"), MessagePort::Icon::Information);
}

}  // namespace quill::alter
