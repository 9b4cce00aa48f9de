#!/usr/bin/python3
"""Writes a generated documentation-like site for the benchmarks: make_docs_site.py <folder> <pages>.

The site has the shape of a large manual: a contents page at <folder>/index.html, then sections of
one index and up to a hundred pages each (30,301 pages are 300 whole sections). Every page has a
head with META data, a stylesheet and scripts, a header with its trail, a side bar of the
section's pages, and between 2 and 30 KB of text (most pages near the lower end, a few long ones):
headings, paragraphs with inline code, links and entities, API entries, code blocks and tables.
It links to its neighbours, its section, the contents and a few pages of other sections, some with
a fragment. The same arguments always write the same bytes: about 380 MB at 30,301 pages.
"""
import os
import random
import sys

root, pages = sys.argv[1], int(sys.argv[2])
per_section = 100
sections = max(1, (pages - 1 + per_section) // (per_section + 1))

rng = random.Random(27)
syllables = ["con", "fig", "ure", "par", "se", "load", "time", "out", "buf", "fer", "read", "write",
             "stream", "lock", "que", "ue", "han", "dle", "map", "key", "val", "node", "tree", "hash",
             "path", "file", "sock", "et", "thread", "pool", "task", "io", "ctx", "mod", "ule", "init"]
common = ("the a an of to in is that for it as with be on by this are or from at which can not "
          "when if its each all but one has will may been also returns value object method class "
          "function argument default used given new list string number data type name field").split()
rare = sorted({"".join(rng.choice(syllables) for _ in range(rng.randint(2, 4))) for _ in range(4000)})

def sentence(r):
    words = [r.choice(common) if r.random() < 0.55 else r.choice(rare) for _ in range(r.randint(6, 22))]
    words[0] = words[0].capitalize()
    if r.random() < 0.3:
        words[r.randrange(len(words))] = "<code>%s()</code>" % r.choice(rare)
    if r.random() < 0.08:
        words[r.randrange(len(words))] = r.choice(["&amp;", "&lt;b&gt;", "&quot;%s&quot;" % r.choice(rare),
                                                   "caf&eacute;", "&mdash;", "x&nbsp;=&nbsp;1"])
    return " ".join(words) + r.choice([".", ".", ".", ":", "?"])

sentences = [sentence(rng) for _ in range(6000)]
code_lines = ["%s = %s(%s, %d)" % (rng.choice(rare), rng.choice(rare), rng.choice(rare), rng.randint(0, 99))
              for _ in range(800)] + ["if a &lt; b &amp;&amp; c &gt; d:", "    return &quot;%s&quot;" % rng.choice(rare)]

def address(section, n):
    """The page's path below the root; n 0 is the section's index."""
    return "s%03d/%s" % (section, "index.html" if n == 0 else "p%03d.html" % n)

def pages_of(section):
    first = 1 + section * (per_section + 1)
    return max(0, min(per_section, pages - first - 1))

def head(title, depth):
    up = "../" * depth
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            '<meta name="description" content="%s">\n<title>%s &#8212; Generated Manual</title>\n'
            '<link rel="stylesheet" href="%s_static/manual.css" type="text/css">\n'
            '<script src="%s_static/manual.js"></script>\n'
            '<script>var DOCUMENTATION_OPTIONS = {"root": "%s", "version": "3.0"}; '
            'if (window.innerWidth < 600 && DOCUMENTATION_OPTIONS.root) { document.body.className = "narrow"; }</script>\n'
            '<style>.sidebar { float: left; width: 14em } pre { background: #eee }</style>\n'
            '</head>\n<body>\n' % (title, title, up, up, up))

def body_text(r, section, n, target):
    out = []
    size = 0
    part = 0
    while size < target:
        part += 1
        block = ['<section id="part-%d">\n<h2>%d. %s %s<a class="headerlink" href="#part-%d" title="Link">&#182;</a></h2>\n'
                 % (part, part, r.choice(rare).capitalize(), r.choice(rare), part)]
        for _ in range(r.randint(1, 4)):
            block.append("<p>%s</p>\n" % " ".join(r.choice(sentences) for _ in range(r.randint(2, 7))))
        kind = r.random()
        if kind < 0.35:
            name = r.choice(rare)
            block.append('<dl class="function">\n<dt id="%s.%s"><code>%s.%s</code>(<em>%s</em>, <em>%s=None</em>)</dt>\n'
                         '<dd><p>%s</p>\n<p>%s %s</p></dd>\n</dl>\n'
                         % (name, r.choice(rare), name, r.choice(rare), r.choice(rare), r.choice(rare),
                            r.choice(sentences), r.choice(sentences), r.choice(sentences)))
        elif kind < 0.6:
            block.append('<div class="highlight"><pre>%s\n</pre></div>\n'
                         % "\n".join(r.choice(code_lines) for _ in range(r.randint(3, 14))))
        elif kind < 0.7:
            rows = "".join("<tr><td><code>%s</code></td><td>%s</td></tr>\n" % (r.choice(rare), r.choice(sentences))
                           for _ in range(r.randint(3, 8)))
            block.append('<table class="docutils">\n<thead><tr><th>Name</th><th>Meaning</th></tr></thead>\n'
                         "<tbody>\n%s</tbody>\n</table>\n" % rows)
        if r.random() < 0.5:
            s = r.randrange(sections)
            m = r.randint(0, pages_of(s))
            block.append('<p>See also <a class="reference" href="../%s#part-%d">%s</a>.</p>\n'
                         % (address(s, m), r.randint(1, 4), r.choice(rare)))
        block.append("</section>\n")
        text = "".join(block)
        out.append(text)
        size += len(text)
    return "".join(out)

def page(section, n):
    r = random.Random(section * 1000 + n)
    count = pages_of(section)
    title = "%s %s" % (r.choice(rare).capitalize(), r.choice(rare)) if n else "Section %d" % (section + 1)
    h = head(title, 1)
    h += ('<div class="header"><a href="../index.html">Generated Manual</a> &#187; '
          '<a href="index.html">Section %d</a> &#187; %s</div>\n' % (section + 1, title))
    h += '<div class="sidebar"><h3>This section</h3>\n<ul>\n'
    for m in range(max(1, n - 8), min(count, n + 8) + 1):
        h += '<li><a href="%s">Page %d</a></li>\n' % (address(section, m)[5:], m)
    h += "</ul></div>\n<div class=\"body\" role=\"main\">\n<h1>%s</h1>\n" % title
    # Text between 2 and 30 KB, most pages short: the lengths of a manual's pages.
    target = int(2000 + 28000 * r.random() ** 2.7)
    h += body_text(r, section, n, target)
    h += '</div>\n<div class="footer">\n'
    if n > 1:
        h += '<a href="%s" rel="prev">Previous</a>\n' % address(section, n - 1)[5:]
    if n < count:
        h += '<a href="%s" rel="next">Next</a>\n' % address(section, n + 1)[5:]
    h += '&copy; Copyright 2026. <a href="#top">Top</a> <a href="mailto:docs@example.test">Mail</a>\n</div>\n</body>\n</html>\n'
    return h

def contents():
    h = head("Contents", 0) + '<div class="body" role="main">\n<h1>Generated Manual</h1>\n<ul>\n'
    for s in range(sections):
        h += '<li><a href="%s">Section %d</a></li>\n' % (address(s, 0), s + 1)
    return h + "</ul>\n</div>\n</body>\n</html>\n"

os.makedirs(root, exist_ok=True)
with open(os.path.join(root, "index.html"), "w") as f:
    f.write(contents())
for s in range(sections):
    os.makedirs(os.path.join(root, "s%03d" % s), exist_ok=True)
    for n in range(pages_of(s) + 1):
        with open(os.path.join(root, address(s, n)), "w") as f:
            f.write(page(s, n))
