// The HTML parser of the indexer. It reads a page's text on its own, touching nothing of the
// crawl, so pages can be read on other threads ahead of the crawl: what it finds is a ParsedPage,
// the page's text, title and META data and, in the order the page names them, the steps that
// concern the crawl (links, BASE HREF, robots META). The crawl then takes those steps on its own
// thread (Crawler::ParseHTML), exactly where in the text the page had them.
#pragma once

#include "settings/StoredText.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quill {

// Collects a text one character at a time. It writes into spare room grown by doubling, so an
// append never copies what was gathered; the text is copied out once when it is read.
class TextBuilder {
public:
    void reset(qsizetype expected = 0);
    void append(QChar c) {
        if (size_ == buf_.size()) grow(1);
        data_[size_++] = c;
    }
    void append(QStringView s);
    // Appends s with every character below code 33 as a space.
    void appendBlanked(QStringView s);
    qsizetype size() const { return size_; }
    QStringView view() const { return QStringView(data_, size_); }
    QString text() const { return QString(data_, size_); }
    void release();

private:
    void grow(qsizetype more);
    QString buf_;
    QChar *data_ = nullptr;
    qsizetype size_ = 0;
};

// Whether an element of this name (any case) has no closing tag in HTML (BR, IMG, HR, ...).
bool IsVoidElement(QStringView name);
// Whether an element of this name (any case) holds text only, up to its first closing tag
// (SCRIPT, STYLE, TEXTAREA, ...).
bool IsRawTextElement(QStringView name);

// What the parser reads of the settings, taken once on the crawl's thread.
struct ParseSettings {
    QStringList ignoredTags;       // elements whose content is skipped (SCRIPT, STYLE, ...)
    QStringList eventAttributes;   // cut out of links
    QString descriptionName;       // the META name read as the description, upper-cased
    quint64 metaOn = 0;            // bit n: advanced setting n is on, for the META settings
    bool optionValues = false;     // OPTION values are links
    bool individualPages = false;  // the chosen pages only: no link is followed

    // The current settings of the program. Only the crawl's thread may call this.
    static ParseSettings Current();
    bool isOn(int setting) const { return (metaOn >> setting) & 1; }
};

// A page as the parser read it.
struct ParsedPage {
    // The steps that concern the crawl, each at the position of the ">" that ended its tag.
    enum class StepKind : quint8 {
        Href,         // an A or AREA tag: the crawl lets events run first
        FrameSrc,     // a FRAME tag
        OptionValue,  // an OPTION tag with a value
        Refresh,      // a refresh META: its target
        BaseHref,     // its value names the folder later links are relative to
        Robots,       // a robots META: noFollow and noIndex
    };
    struct Step {
        StepKind kind;
        bool hasValue;   // the tag has the attribute (a link may still be empty)
        bool noFollow;   // Robots
        bool noIndex;    // Robots
        // Href, FrameSrc: the page named this link before, up to its "#" (character references
        // decoded), since its last BASE HREF; taking it again changes nothing.
        bool repeat;
        qsizetype at;    // position in the text
        qsizetype from;  // the value, in values
        qsizetype length;
    };

    qsizetype length = 0;  // characters of the text read
    QString title;
    QString description;
    // The visible text and the labelled META text, prepared for the index (entities decoded,
    // blanks collapsed, escaped); left empty by a parse that makes only recordContent.
    QString content;
    // That text without the blanks at its ends, as a record holds it.
    StoredText recordContent;
    QString values;  // the steps' values, one after another
    std::vector<Step> steps;

    // A search page this program wrote: it has no steps and no text, and is no page of the site.
    bool ownSearchPage = false;

    QStringView value(const Step &s) const { return QStringView(values).mid(s.from, s.length); }
    void clear();
};

// Whether a page's text is a search page this program wrote: its script opens with the
// generator's banner, right after the script's opening tag, and closes with its end banner.
// The index inside such a page never holds the banners as written (the generator breaks them
// up), and a page that quotes them as text has its "<" escaped.
bool WrittenByQuillmaze(QStringView text);

// The character machine over a page's text. It keeps its buffers from page to page; one parser
// serves one thread.
class HtmlPageParser {
public:
    // Reads text into page. False when `cancel` was raised meanwhile (page then incomplete).
    // A search page this program wrote is only marked as such (ownSearchPage), not read.
    // `withContent` false makes only the page's recordContent, not its content.
    bool ParseHTML(QStringView text, const ParseSettings &settings, ParsedPage &page,
                   const std::atomic<bool> *cancel = nullptr, bool withContent = true);

    // Lets go of the buffers kept from page to page (after a large page).
    void ReleaseBuffers() {
        contentBuilder_.release();
        tagBuilder_.release();
        recordBuffer_ = QString();
        ignoredOpen_ = {};
    }

    void AppendTag(QStringView text) { tagBuilder_.append(text); }
    QString GetTag() const { return tagBuilder_.text(); }

    static void EscapeChar(QChar c, QString &out);

private:
    void ProcessTag(qsizetype at);
    // The tag just closed (lastTag, its ">" at `at`) inside an ignored element: an element
    // opening or closing inside it, its own end, a tag that ends it as a browser ends it (a
    // start tag that does is then read as any tag), or a script or the like whose text holds
    // no tags.
    void TagInIgnoredElement(qsizetype at);
    // A start or end tag of the element `key` inside an ignored element: whether it ends it.
    enum class Ends : quint8 { No, Yes, YesAndDropped };
    Ends StartTagInIgnored(unsigned __int128 key, quint32 flags, QStringView name);
    bool EndTagInIgnored(unsigned __int128 key, quint32 flags);
    void ProcessMeta(qsizetype at);
    // The content attribute's value, escaped; `asWritten`: with the characters below code 32
    // of the page's text left out, rather than each read as a space.
    QString GetMetaContent(bool asWritten = false) const;
    void SetBaseHref(qsizetype at);
    void FollowHref(qsizetype at);
    void FollowFrameSrc(qsizetype at);
    void FollowOptionValue(qsizetype at);
    // A step whose value is the attribute `name` (such as "href=") of the last tag.
    void AttributeStep(ParsedPage::StepKind kind, qsizetype at, QLatin1StringView name);
    void AddStep(ParsedPage::StepKind kind, qsizetype at, bool hasValue, QStringView value);

    // A link of the page by its place in linkKeys_: its text up to any "#", read as the crawl
    // reads it.
    using LinkKey = std::pair<qsizetype, qsizetype>;
    struct SameLink {
        const QString *values;
        size_t operator()(const LinkKey &k) const { return qHash(QStringView(*values).mid(k.first, k.second)); }
        bool operator()(const LinkKey &a, const LinkKey &b) const {
            return QStringView(*values).mid(a.first, a.second) == QStringView(*values).mid(b.first, b.second);
        }
    };

    const ParseSettings *settings_ = nullptr;
    ParsedPage *page_ = nullptr;
    std::unordered_set<LinkKey, SameLink, SameLink> seenLinks_{0, SameLink{nullptr}, SameLink{nullptr}};
    QString linkKeys_;      // the texts seenLinks_ refers to
    QStringView rawTag_;    // lastTag as the page wrote it, blanks and all
    TextBuilder contentBuilder_;
    TextBuilder tagBuilder_;
    QString recordBuffer_;  // a record's content before it is stored
    QString lastTag;
    QString closingTag;
    QString metaText;
    QString cleaned_;
    QString rawTextInIgnored_;  // "/" and the name of a script or the like open inside it
    // The elements open inside an ignored one, as a browser keeps them: the ignored element
    // first, then each element opened inside it and not yet ended.
    struct OpenElement {
        unsigned __int128 key;  // its name, packed
        quint32 flags;          // what kind of element it is
    };
    std::vector<OpenElement> ignoredOpen_;
    bool ignoredRaw_ = false;   // the ignored element's text holds no tags (a script, a style)
    int parserState = 1;
    bool titleClosed = false;
};

}  // namespace quill
