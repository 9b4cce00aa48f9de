#!/usr/bin/python3
"""Writes a folder of hostile documents and a start page linking them, for hostile_documents.sh.

Usage: /usr/bin/python3 bench/make_hostile_documents.py FOLDER
Every document is damaged, truncated, a zip bomb, a huge repeat or a text amplifier; the PDF and
legacy documents meet the hostile converters that hostile_documents.sh puts first on PATH.
"""
import os
import struct
import sys
import zipfile

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
made = []

ODS_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
REL_NS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def path(name):
    made.append(name)
    return os.path.join(folder, name)


def write_zip(name, parts, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path(name), "w", compression) as z:
        for part, data in parts:
            if callable(data):  # written in pieces: too large to hold
                with z.open(part, "w", force_zip64=False) as f:
                    data(f)
            else:
                z.writestr(part, data)


def xlsx(name, sheet_xml, sheets=1, shared=b"", sheet_writer=None):
    sheet_list = "".join(f'<sheet name="S{i}" r:id="rId{i}"/>' for i in range(1, sheets + 1))
    rels = "".join(f'<Relationship Id="rId{i}" Type="http://x/worksheet" Target="worksheets/sheet.xml"/>'
                   for i in range(1, sheets + 1))
    rels += '<Relationship Id="rS" Type="http://x/sharedStrings" Target="sharedStrings.xml"/>'
    write_zip(name, [
        ("[Content_Types].xml", "<Types/>"),
        ("xl/workbook.xml", f"<workbook {REL_NS}><sheets>{sheet_list}</sheets></workbook>"),
        ("xl/_rels/workbook.xml.rels", f"<Relationships>{rels}</Relationships>"),
        ("xl/sharedStrings.xml", b"<sst>" + shared + b"</sst>"),
        ("xl/worksheets/sheet.xml", sheet_writer or b"<worksheet>" + sheet_xml + b"</worksheet>"),
    ])


def ods(name, body):
    write_zip(name, [("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                     ("content.xml", f'<office:document-content {ODS_NS}><office:body><office:spreadsheet>'
                                     f'<table:table table:name="S">'.encode() + body +
                      b"</table:table></office:spreadsheet></office:body></office:document-content>")])


def spaces(total):
    def write(f):
        f.write(b"<worksheet><sheetData>")
        chunk = b" " * (1 << 20)
        for _ in range(total >> 20):
            f.write(chunk)
        f.write(b"</sheetData></worksheet>")
    return write


# Damaged and truncated containers.
with open(path("damaged.docx"), "wb") as f:
    f.write(b"PK\x03\x04" + os.urandom(4000))
xlsx("whole.xlsx", b"<sheetData><row><c t=\"inlineStr\"><is><t>whole</t></is></c></row></sheetData>")
with open(os.path.join(folder, "whole.xlsx"), "rb") as f:
    whole = f.read()
with open(path("truncated.xlsx"), "wb") as f:
    f.write(whole[: len(whole) // 2])
os.remove(os.path.join(folder, "whole.xlsx"))
made.remove("whole.xlsx")

# Zip bombs: a 1 GB part; the same with its size in the directory forged small; five thousand
# slides that all unpack one 10 MB part.
xlsx("bomb-part.xlsx", b"", sheet_writer=spaces(1 << 30))
with open(os.path.join(folder, "bomb-part.xlsx"), "rb") as f:
    data = bytearray(f.read())
at = data.find(b"PK\x01\x02")
while at >= 0:  # every central-directory entry claims 1000 bytes unpacked
    struct.pack_into("<I", data, at + 24, 1000)
    at = data.find(b"PK\x01\x02", at + 4)
with open(path("bomb-lying.xlsx"), "wb") as f:
    f.write(data)
slides = "".join(f'<sldId r:id="rId{i}"/>' for i in range(1, 5001))
slide_rels = "".join(f'<Relationship Id="rId{i}" Target="slides/slide.xml"/>' for i in range(1, 5001))
write_zip("bomb-slides.pptx", [
    ("[Content_Types].xml", "<Types/>"),
    ("ppt/presentation.xml", f"<presentation {REL_NS}><sldIdLst>{slides}</sldIdLst></presentation>"),
    ("ppt/_rels/presentation.xml.rels", f"<Relationships>{slide_rels}</Relationships>"),
    ("ppt/slides/slide.xml", b"<sld>" + b" " * (10 << 20) + b"<sp><txBody><p><t>x</t></p></txBody></sp></sld>"),
])

# Huge repeats: 300,000 column elements of 16,384 columns each and cells repeated two billion
# times; 100,000 hidden column ranges over a million cells.
ods("repeats.ods",
    b'<table:table-column table:number-columns-repeated="16384" table:visibility="collapse"/>' * 300000 +
    b"<table:table-row>" + b'<table:table-cell table:number-columns-repeated="2147483647">'
    b"<text:p>r</text:p></table:table-cell>" * 4 + b"</table:table-row>")
xlsx("hidden.xlsx", b"<cols>" + b"".join(b'<col min="%d" max="%d" hidden="1"/>' % (i, i + 50)
                                         for i in range(1, 100001)) +
     b"</cols><sheetData>" + (b"<row>" + b'<c t="n"><v>1</v></c>' * 1000 + b"</row>") * 1000 +
     b"</sheetData>")

# Text amplifiers: one 1 MB shared string shown by 200,000 cells; a thousand blanks a thousand
# times in each of a million cells.
xlsx("shared.xlsx", b"<sheetData><row>" + b'<c t="s"><v>0</v></c>' * 200000 + b"</row></sheetData>",
     shared=b"<si><t>" + b"w" * (1 << 20) + b"</t></si>")
ods("blanks.ods", b"<table:table-row>" + b'<table:table-cell table:number-columns-repeated="1024">'
    b'<text:p>x<text:s text:c="1000"/></text:p></table:table-cell>' * 1000 + b"</table:table-row>")

# Deep nesting: a million nested runs in a word-processor body.
write_zip("deep.docx", [
    ("[Content_Types].xml", "<Types/>"),
    ("word/document.xml", b'<w:document xmlns:w="w"><w:body><w:p>' + b"<w:r>" * 1000000 + b"<w:t>deep</w:t>" +
     b"</w:r>" * 1000000 + b"</w:p></w:body></w:document>"),
])

# RTF: larger than any part may be; a million open groups; 40 MB of text (within the limits).
with open(path("huge.rtf"), "wb") as f:
    f.write(b"{\\rtf1\\ansi ")
    chunk = b"word " * 200000
    for _ in range(140):
        f.write(chunk)
    f.write(b"}")
with open(path("braces.rtf"), "wb") as f:
    f.write(b"{\\rtf1\\ansi " + b"{" * 1000000 + b"x")
with open(path("big-text.rtf"), "wb") as f:
    f.write(b"{\\rtf1\\ansi " + b"plenty of words here " * 2000000 + b"}")

# Documents for the hostile converters.
for name in ("endless.pdf", "hang.pdf", "fork.pdf"):
    with open(path(name), "wb") as f:
        f.write(b"%PDF-1.4\n% for the converter on PATH\n")
for name in ("endless.doc", "endless.xls", "endless.ppt"):
    with open(path(name), "wb") as f:
        f.write(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 504)

# A plain page, so that the search page has something to find.
with open(os.path.join(folder, "plain.html"), "w") as f:
    f.write("<html><head><title>Plain</title></head><body><p>An ordinary page survived.</p></body></html>")
links = "".join(f'<li><a href="{n}">{n}</a></li>' for n in made + ["plain.html"])
with open(os.path.join(folder, "index.html"), "w") as f:
    f.write(f"<html><head><title>Hostile documents</title></head><body><ul>{links}</ul></body></html>")
print("\n".join(made))
