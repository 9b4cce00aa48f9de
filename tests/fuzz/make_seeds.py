#!/usr/bin/python3
"""Makes the seeds of the office fuzz target from the document fixtures of the indexer tests.

Each seed lists the parts of one container as the target reads them: "@@ " + the part's name on
a line of its own, then its content. Parts the reader never opens (themes, fonts, settings,
pictures) are left out, so the fuzzing spends its time on the parts that matter.
    /usr/bin/python3 tests/fuzz/make_seeds.py
The generated seeds are committed; run this again only to change them.
"""
import os
import re
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOCS = os.path.join(HERE, "..", "indexer", "fixtures", "docs")
SKIP = re.compile(r"theme|fontTable|settings\.xml|webSettings|docProps/app\.xml|word/styles\.xml|"
                  r"numbering|stylesWithEffects|customXml|Thumbnails|manifest|\.(png|jpe?g|emf|wmf)$")

for name in sorted(os.listdir(DOCS)):
    if not name.endswith((".docx", ".xlsx", ".pptx", ".odt", ".ods", ".odp")) or name.startswith("damaged"):
        continue
    with zipfile.ZipFile(os.path.join(DOCS, name)) as z:
        out = b""
        for info in z.infolist():
            if SKIP.search(info.filename):
                continue
            out += b"@@ " + info.filename.encode() + b"\n" + z.read(info)[:20000] + b"\n"
    with open(os.path.join(HERE, "seeds", "office", name + ".parts"), "wb") as f:
        f.write(out)
