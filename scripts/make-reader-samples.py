#!/usr/bin/python3
"""Makes the sample documents that the office reader test of Options reads, one per file type
the program reads, into help/samples/ (installed beside the help pages). Each holds the text
"Quillmaze reader sample"; the test passes a type only when its reader gives that text back.
File types no reader of this program understands (Works, Pocket Word, binary workbooks) get no
sample: nothing here could make or read one.

Run with Debian's /usr/bin/python3 (python3-xlwt):
    /usr/bin/python3 scripts/make-reader-samples.py
The generated files are committed; run this again only to change them.
"""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "help", "samples")
TEXT = "Quillmaze reader sample"

END, FREE, FAT_SECTOR, NO_STREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def out(name):
    return os.path.join(OUT, name)


def compound_file(streams):
    """A compound (OLE2) file of 512-byte sectors: one FAT sector, one directory sector, then
    each stream padded to 4096 bytes, so that none lives in the mini stream."""
    fat, data, entries, sector = [FAT_SECTOR, END], [], [], 2
    for name, body in streams:
        body += b"\0" * max(0, 4096 - len(body))
        body += b"\0" * (-len(body) % 512)
        count = len(body) // 512
        fat += [sector + i + 1 if i < count - 1 else END for i in range(count)]
        entries.append((name, sector, len(body)))
        data.append(body)
        sector += count
    assert len(fat) <= 128 and len(entries) <= 3
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, right, child, start, size):
        raw = (name + "\0").encode("utf-16-le") if name else b""
        return (raw.ljust(64, b"\0") + struct.pack("<HBBIII", len(raw), kind, 1, NO_STREAM, right, child)
                + b"\0" * 36 + struct.pack("<IQ", start, size))

    directory = entry("Root Entry", 5, NO_STREAM, 1, END, 0)
    for i, (name, start, size) in enumerate(entries):
        directory += entry(name, 2, i + 2 if i + 1 < len(entries) else NO_STREAM, NO_STREAM, start, size)
    while len(directory) < 512:
        directory += entry("", 0, NO_STREAM, NO_STREAM, 0, 0)
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
              + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
    return header + struct.pack("<128I", *fat) + directory + b"".join(data)


def make_word(name, template):
    """A Word 97 document: the file information block and the text, one 8-bit piece."""
    text = (TEXT + "\r").encode("ascii")
    fib = bytearray(0x200)
    struct.pack_into("<HH", fib, 0, 0xA5EC, 0x00C1)
    struct.pack_into("<H", fib, 0x0A, 0x0001 if template else 0)  # fDot
    struct.pack_into("<II", fib, 0x18, len(fib), len(fib) + len(text))
    struct.pack_into("<I", fib, 0x4C, len(text))
    with open(out(name), "wb") as f:
        f.write(compound_file([("WordDocument", bytes(fib) + text), ("1Table", b"")]))


def make_powerpoint(name):
    """A PowerPoint 97 presentation: a document container with one text atom."""
    def record(version, kind, body):
        return struct.pack("<HHI", version, kind, len(body)) + body
    atom = record(0, 0x0FA8, TEXT.encode("ascii"))
    document = record(0xF, 0x03E8, record(0xF, 0x0FF0, atom))
    with open(out(name), "wb") as f:
        f.write(compound_file([("PowerPoint Document", document), ("Current User", b"")]))


def make_excel(name):
    import xlwt

    book = xlwt.Workbook(encoding="utf-8")
    book.add_sheet("Sample").write(0, 0, TEXT)
    book.save(out(name))


RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XML = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'


def rels(items):
    return (XML + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + "".join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, RELS, t, target)
                      for i, t, target in items)
            + "</Relationships>")


def package(name, main, main_type, parts):
    """An OOXML package: its content types (the main part's tells the variant), the
    relationship to the main part, and the parts."""
    types = (XML + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/%s" ContentType="%s"/></Types>' % (main, main_type))
    with zipfile.ZipFile(out(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels([("rId1", "officeDocument", main)]))
        for part, body in parts:
            z.writestr(part, body)


W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
P = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')


def make_wordprocessing(name, main_type):
    document = XML + '<w:document xmlns:w="%s"><w:body><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:body></w:document>' % (W, TEXT)
    package(name, "word/document.xml", main_type, [("word/document.xml", document)])


def make_spreadsheet(name, main_type):
    workbook = (XML + '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sample" sheetId="1" r:id="rId1"/>'
                '</sheets></workbook>' % (S, RELS))
    sheet = (XML + '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>%s</t></is></c>'
             '</row></sheetData></worksheet>' % (S, TEXT))
    package(name, "xl/workbook.xml", main_type, [
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", rels([("rId1", "worksheet", "worksheets/sheet1.xml")])),
        ("xl/worksheets/sheet1.xml", sheet)])


def make_presentation(name, main_type):
    presentation = (XML + '<p:presentation %s><p:sldIdLst><p:sldId id="256" r:id="rId1"/></p:sldIdLst>'
                    '<p:sldSz cx="9144000" cy="6858000"/></p:presentation>' % P)
    slide = (XML + '<p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>'
             '</p:nvGrpSpPr><p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id="2" name="Text"/><p:cNvSpPr/><p:nvPr/>'
             '</p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp>'
             '</p:spTree></p:cSld></p:sld>' % (P, TEXT))
    package(name, "ppt/presentation.xml", main_type, [
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels", rels([("rId1", "slide", "slides/slide1.xml")])),
        ("ppt/slides/slide1.xml", slide)])


def make_rtf(name):
    with open(out(name), "w", encoding="ascii", newline="") as f:
        f.write(r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\pard " + TEXT + r"\par}")


OOXML = "application/vnd.openxmlformats-officedocument."
MACRO = "application/vnd.ms-"

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    make_word("sample.doc", False)
    make_word("sample.dot", True)
    make_rtf("sample.rtf")
    for ext, kind in (("docx", OOXML + "wordprocessingml.document.main+xml"),
                      ("dotx", OOXML + "wordprocessingml.template.main+xml"),
                      ("docm", MACRO + "word.document.macroEnabled.main+xml"),
                      ("dotm", MACRO + "word.template.macroEnabledTemplate.main+xml")):
        make_wordprocessing("sample." + ext, kind)
    for ext in ("ppt", "pps", "pot"):
        make_powerpoint("sample." + ext)
    for ext, kind in (("pptx", OOXML + "presentationml.presentation.main+xml"),
                      ("pptm", MACRO + "powerpoint.presentation.macroEnabled.main+xml"),
                      ("potx", OOXML + "presentationml.template.main+xml"),
                      ("potm", MACRO + "powerpoint.template.macroEnabled.main+xml"),
                      ("ppsx", OOXML + "presentationml.slideshow.main+xml"),
                      ("ppsm", MACRO + "powerpoint.slideshow.macroEnabled.main+xml")):
        make_presentation("sample." + ext, kind)
    for ext in ("xls", "xlt"):
        make_excel("sample." + ext)
    for ext, kind in (("xlsx", OOXML + "spreadsheetml.sheet.main+xml"),
                      ("xlsm", MACRO + "excel.sheet.macroEnabled.main+xml"),
                      ("xltx", OOXML + "spreadsheetml.template.main+xml"),
                      ("xltm", MACRO + "excel.template.macroEnabled.main+xml")):
        make_spreadsheet("sample." + ext, kind)
