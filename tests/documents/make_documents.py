#!/usr/bin/python3
"""Writes the documents and archives the extraction tests read, each from Python's own writers
(zipfile, tarfile, gzip, bz2, lzma; the zstd program; qpdf for encryption), and a manifest of
what each must give: its parts' lines in order, or the reason it cannot be read.

Usage: make_documents.py FOLDER
Manifest lines (fields hex-encoded UTF-8, tab-separated):
  file <name> <reason or empty> <time limit in ms>
  line <kind letter> <label> <text>
"""
import bz2
import gzip
import io
import lzma
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile
import zlib

OUT = sys.argv[1]
manifest = []


def hexed(text):
    return text.encode("utf-8").hex()


def row(name, data, lines=(), reason="", limit_ms=30000):
    if data is not None:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    manifest.append("\t".join(["file", hexed(name), hexed(reason), str(limit_ms)]))
    for kind, label, text in lines:
        manifest.append("\t".join(["line", hexed(kind), hexed(label), hexed(text)]))


def zipped(members, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for name, data in members:
            if isinstance(name, zipfile.ZipInfo):
                z.writestr(name, data)
            else:
                z.writestr(name, data)
    return buffer.getvalue()


def tarred(members, mode="w"):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode=mode) as t:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


# --- PDF, written by hand: one Helvetica text object per line, one content stream per page.
def pdf_string(text):
    raw = text.encode("cp1252")
    return b"(" + raw.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)") + b")"


def pdf(pages, stream_of=None):
    objects = []
    kids = []
    for index, lines in enumerate(pages):
        if stream_of is not None:
            content = stream_of(index)
        else:
            ops = b"".join(b"BT /F1 12 Tf 72 %d Td %s Tj ET\n" % (720 - 24 * i, pdf_string(t))
                           for i, t in enumerate(lines))
            content = b"<< /Length %d >>\nstream\n" % len(ops) + ops + b"\nendstream"
        page_number = 4 + 2 * index
        kids.append(page_number)
        objects.append((page_number, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                        b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
                        % (page_number + 1)))
        objects.append((page_number + 1, content))
    objects.insert(0, (1, b"<< /Type /Catalog /Pages 2 0 R >>"))
    objects.insert(1, (2, b"<< /Type /Pages /Kids [%s] /Count %d >>"
                       % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))))
    objects.insert(2, (3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                       b"/Encoding /WinAnsiEncoding >>"))
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    count = max(offsets) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for number in range(1, count):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
    return bytes(out)


def slow_stream(_index):
    # Millions of text objects packed into a small deflated stream: pdftotext's work grows with
    # the unpacked size, far past any time limit a test sets.
    ops = b"BT /F1 1 Tf 1 1 Td (x) Tj ET\n" * 4_000_000
    packed = zlib.compress(ops, 9)
    return (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) + packed +
            b"\nendstream")


os.makedirs(OUT, exist_ok=True)

pdf_pages = [["first page needle", "second line"], ["Größe on page two", "später needle"]]
row("report.pdf", pdf(pdf_pages),
    [("p", str(n + 1), t) for n, page in enumerate(pdf_pages) for t in page])
# Named as anything but a PDF: the content decides.
row("report.txt", pdf([["by content needle"]]), [("p", "1", "by content needle")])
row("slow.pdf", pdf([[]], slow_stream), reason="took too long", limit_ms=1000)
row("damaged.pdf", b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog", reason="damaged PDF")
if shutil.which("qpdf"):
    with open(os.path.join(OUT, "plain-for-encryption.pdf"), "wb") as f:
        f.write(pdf([["secret needle"]]))
    subprocess.run(["qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--",
                    os.path.join(OUT, "plain-for-encryption.pdf"),
                    os.path.join(OUT, "encrypted.pdf")], check=True)
    os.remove(os.path.join(OUT, "plain-for-encryption.pdf"))
    row("encrypted.pdf", None, reason="encrypted")

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
         'package/2006/content-types"/>')


def docx(paragraphs):
    body = "".join('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % p
                   for p in paragraphs)
    return zipped([("[Content_Types].xml", TYPES),
                   ("word/document.xml", '<w:document %s><w:body>%s</w:body></w:document>'
                    % (W, body))])


row("letter.docx", zipped([
    ("[Content_Types].xml", TYPES),
    ("word/document.xml",
     '<w:document %s><w:body>'
     '<w:p><w:r><w:t>Dear needle</w:t></w:r><w:r><w:t xml:space="preserve"> reader</w:t></w:r></w:p>'
     '<w:p><w:r><w:instrText>PAGE</w:instrText><w:t>Grüße</w:t><w:tab/><w:t>aus Köln</w:t></w:r></w:p>'
     '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc>'
     '<w:tc><w:p><w:r><w:t>cell needle</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
     '</w:body></w:document>' % W)]),
    [("", "", "Dear needle reader"), ("", "", "Grüße\taus Köln"), ("", "", "cell one"),
     ("", "", "cell needle")])
row("empty.docx", docx([]))
# An external entity is never fetched, and entities that expand without bound stop at libxml2's
# limits.
with open(os.path.join(OUT, "secret.txt"), "w") as f:
    f.write("leaked")
row("external-entity.docx", zipped([
    ("[Content_Types].xml", TYPES),
    ("word/document.xml",
     '<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY x SYSTEM "file://%s">]>'
     '<w:document %s><w:body><w:p><w:r><w:t>before &x; after</w:t></w:r></w:p></w:body>'
     '</w:document>' % (os.path.join(os.path.abspath(OUT), "secret.txt"), W))]),
    [("", "", "before  after")])
laughs = '<!ENTITY a0 "laugh">' + "".join(
    '<!ENTITY a%d "%s">' % (i, ("&a%d;" % (i - 1)) * 10) for i in range(1, 10))
row("laughs.docx", zipped([
    ("[Content_Types].xml", TYPES),
    ("word/document.xml",
     '<?xml version="1.0"?><!DOCTYPE w:document [%s]><w:document %s><w:body><w:p><w:r>'
     '<w:t>start &a9; end</w:t></w:r></w:p></w:body></w:document>' % (laughs, W))]),
    reason="damaged document")

S = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
row("budget.xlsx", zipped([
    ("[Content_Types].xml", TYPES),
    ("xl/workbook.xml", '<workbook %s/>' % S),
    ("xl/sharedStrings.xml", '<sst %s><si><t>needle shared</t></si><si><r><t>Ün</t></r>'
     '<r><t>ïcode</t></r><rPh><t>reading</t></rPh></si></sst>' % S),
    ("xl/worksheets/sheet2.xml", '<worksheet %s><sheetData><row><c t="s"><v>1</v></c></row>'
     '</sheetData></worksheet>' % S),
    ("xl/worksheets/sheet1.xml", '<worksheet %s><sheetData><row><c t="s"><v>0</v></c>'
     '<c><v>42</v></c><c t="inlineStr"><is><t>inline text</t></is></c></row>'
     '</sheetData></worksheet>' % S)]),
    [("s", "sheet1", "needle shared"), ("s", "sheet1", "42"), ("s", "sheet1", "inline text"),
     ("s", "sheet2", "Ünïcode")])

A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'


def slide(texts):
    return '<p:sld %s xmlns:p="p"><a:p><a:r><a:t>%s</a:t></a:r></a:p>%s</p:sld>' % (
        A, texts[0], "".join('<a:p><a:r><a:t>%s</a:t></a:r></a:p>' % t for t in texts[1:]))


row("talk.pptx", zipped([
    ("[Content_Types].xml", TYPES), ("ppt/presentation.xml", "<presentation/>"),
    ("ppt/slides/slide10.xml", slide(["tenth slide"])),
    ("ppt/slides/slide2.xml", slide(["second needle", "ещё строка"])),
    ("ppt/slides/slide1.xml", slide(["opening"]))]),
    [("l", "1", "opening"), ("l", "2", "second needle"), ("l", "2", "ещё строка"),
     ("l", "10", "tenth slide")])

ODF_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"')


def odf(mime, body):
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s>'
               '<office:body>%s</office:body></office:document-content>' % (ODF_NS, body))
    return zipped([("mimetype", mime), ("content.xml", content),
                   ("META-INF/manifest.xml", "<manifest/>")], zipfile.ZIP_STORED)


row("notes.odt", odf("application/vnd.oasis.opendocument.text",
                     '<office:text><text:h>Heading needle</text:h>'
                     '<text:p>a<text:s text:c="3"/>b<text:line-break/>after break</text:p>'
                     '<text:p>Ça va, ünïcode</text:p></office:text>'),
    [("", "", "Heading needle"), ("", "", "a   b"), ("", "", "after break"),
     ("", "", "Ça va, ünïcode")])
row("plan.ods", odf("application/vnd.oasis.opendocument.spreadsheet",
                    '<office:spreadsheet><table:table table:name="Budget"><table:table-row>'
                    '<table:table-cell><text:p>rent</text:p></table:table-cell>'
                    '<table:table-cell><text:p>1200</text:p></table:table-cell></table:table-row>'
                    '</table:table><table:table table:name="Zweite"><table:table-row>'
                    '<table:table-cell><text:p>later needle</text:p></table:table-cell>'
                    '</table:table-row></table:table></office:spreadsheet>'),
    [("s", "Budget", "rent"), ("s", "Budget", "1200"), ("s", "Zweite", "later needle")])
row("deck.odp", odf("application/vnd.oasis.opendocument.presentation",
                    '<office:presentation><draw:page><draw:frame><draw:text-box>'
                    '<text:p>first slide</text:p></draw:text-box></draw:frame></draw:page>'
                    '<draw:page><draw:frame><draw:text-box><text:p>slide needle</text:p>'
                    '</draw:text-box></draw:frame></draw:page></office:presentation>'),
    [("l", "1", "first slide"), ("l", "2", "slide needle")])


def xhtml(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>not text</title><style>p {}</style></head><body>%s</body></html>' % body)


row("book.epub", zipped([
    ("mimetype", "application/epub+zip"),
    ("META-INF/container.xml",
     '<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
     '<rootfile full-path="OEBPS/content.opf"/></rootfiles></container>'),
    ("OEBPS/content.opf",
     '<package xmlns="http://www.idpf.org/2007/opf"><manifest>'
     '<item id="a" href="text/ch1.xhtml"/><item id="b" href="text/ch2.xhtml"/></manifest>'
     '<spine><itemref idref="b"/><itemref idref="a"/></spine></package>'),
    ("OEBPS/text/ch1.xhtml", xhtml('<h1>Chapter   one</h1><p>ending\n  needle</p>')),
    ("OEBPS/text/ch2.xhtml", xhtml('<p>Prologue <em>first</em></p><p>Naïve café</p>'))]),
    [("d", "OEBPS/text/ch2.xhtml", "Prologue first"), ("d", "OEBPS/text/ch2.xhtml", "Naïve café"),
     ("d", "OEBPS/text/ch1.xhtml", "Chapter one"), ("d", "OEBPS/text/ch1.xhtml", "ending needle")])

# --- Archives: every plain member read as a file is, by the file text's own rules.
todo = "one\ntwo\nthree\nfour needle\n"
utf16 = "\ufeffUTF-16 needle\r\nzweite Zeile".encode("utf-16-le")
link = zipfile.ZipInfo("link-to-passwd")
link.external_attr = (0o120777 << 16)
row("notes.zip", zipped([
    ("notes/todo.txt", todo), ("notes/utf16.txt", utf16),
    ("../x", "escaped needle"), ("/abs/path.txt", "absolute needle"),
    (link, "/etc/passwd"),
    ("bad-mark.txt", b"\xef\xbb\xbfvalid start\n\xff invalid"),
    ("zero.txt", b"before zero\x00after zero")]),
    [("m", "notes/todo.txt", t) for t in todo.splitlines()] +
    [("m", "notes/utf16.txt", t) for t in utf16.decode("utf-16").splitlines()] +
    [("m", "../x", "escaped needle"), ("m", "/abs/path.txt", "absolute needle"),
     ("m", "zero.txt", "before zero")])

members = [("docs/a.txt", b"alpha needle\n"), ("docs/b.txt", "bêta\n".encode())]
member_lines = [("m", "docs/a.txt", "alpha needle"), ("m", "docs/b.txt", "bêta")]
row("docs.tar", tarred(members), member_lines)
row("docs.tar.gz", tarred(members, "w:gz"), member_lines)
row("docs.tgz", tarred(members, "w:gz"), member_lines)
row("docs.tar.bz2", tarred(members, "w:bz2"), member_lines)
row("docs.tar.xz", tarred(members, "w:xz"), member_lines)
text = "compressed\nsingle needle\n".encode()
row("single.txt.gz", gzip.compress(text), [("m", "single.txt", t) for t in ["compressed", "single needle"]])
row("single.txt.bz2", bz2.compress(text), [("m", "single.txt", t) for t in ["compressed", "single needle"]])
row("single.txt.xz", lzma.compress(text), [("m", "single.txt", t) for t in ["compressed", "single needle"]])
if shutil.which("zstd"):
    zst = subprocess.run(["zstd", "-q", "-c"], input=text, stdout=subprocess.PIPE, check=True).stdout
    row("single.txt.zst", zst, [("m", "single.txt", t) for t in ["compressed", "single needle"]])
row("empty.gz", gzip.compress(b""), [])

inner = tarred([("deep/todo.txt", b"nested needle\n")], "w:gz")
row("outer.zip", zipped([("inner.tar.gz", inner), ("report.docx", docx(["docx in zip"])),
                         ("top.txt", "top level")]),
    [("m", "inner.tar.gz/deep/todo.txt", "nested needle"), ("m", "report.docx", "docx in zip"),
     ("m", "top.txt", "top level")])

# Words that deflate poorly, so that the damage lands inside the member's compressed data.
words = " ".join("%x" % (n * 2654435761 % 4294967296) for n in range(20000)).encode()
good = bytearray(zipped([("a.txt", words)]))
good[len(good) // 2:len(good) // 2 + 64] = b"\xff" * 64
row("damaged.zip", bytes(good), reason="damaged archive")
row("bomb.zip", zipped([("zeros.txt", b"\0" * (64 << 20))]), reason="too large when unpacked")

with open(os.path.join(OUT, "manifest.tsv"), "w") as f:
    f.write("\n".join(manifest) + "\n")
