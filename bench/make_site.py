#!/usr/bin/python3
"""Writes a generated site of linked pages for the benchmarks: make_site.py <folder> <pages>.

The pages have the shape of indexer_bench's own: about 4 KB each, a head with META data, style
and script, paragraphs with entities and inline tags, and six links to pages in other folders.
The start page is <folder>/d0/p0.html.
"""
import os
import sys

root, pages = sys.argv[1], int(sys.argv[2])
def page(i):
    h = "<!DOCTYPE html>\n<html><head><title>Page %d of the generated site</title>\n" % i
    h += '<meta name="description" content="Description of page %d">\n' % i
    h += '<meta name="keywords" content="alpha, beta, gamma">\n'
    h += "<style>body { font-family: sans-serif; } p { margin: 0 }</style>\n"
    h += "<script>function f(a, b) { return a < b ? a : b; }</script>\n</head>\n<body>\n"
    h += "<h1>Heading of page %d</h1>\n" % i
    for p in range(8):
        h += ("<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do eiusmod tempor "
              "incididunt ut labore et dolore magna aliqua. Caf&eacute; cr&egrave;me &amp; "
              "<i>na&iuml;ve</i> r&eacute;sum&eacute; &mdash; \"quoted\" text, numbers 1 &lt; 2.<br>\n"
              "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea "
              "commodo consequat.</p>\n<!-- paragraph %d -->\n" % p)
    h += "<ul>\n"
    for t in (i + 1, i + 2, i * 7 + 3, i * 13 + 5, i // 2, pages - 1 - i):
        t = ((t % pages) + pages) % pages
        h += '<li><a href="../d%d/p%d.html" title="page">Page %d</a></li>\n' % (t // 100, t, t)
    h += '<li><a href="#top">Top</a> <a href="mailto:a@b.test">Mail</a></li>\n</ul>\n</body></html>\n'
    return h
for i in range(pages):
    d = os.path.join(root, "d%d" % (i // 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "p%d.html" % i), "w") as f:
        f.write(page(i))
