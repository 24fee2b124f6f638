#!/usr/bin/python3
# Writes the Office files the document tests open, with LibreOffice itself (python3-uno, headless, a throwaway
# profile). Run it again only to change them: the files are kept beside this script.
#
#   protected.docx  Word document, Office 2007+ encryption, password in PASSWORDS
#   protected.xlsx  workbook, Office 2007+ encryption
#   protected.xls   Excel 97 workbook, RC4 encryption (the older binary protection)
#   workbook.docx   a workbook (xlsx) named .docx
#   workbook.xls    an Excel 97 workbook with formulas and a chart, writable in its own format
#   protected.ppt   a PowerPoint 97 presentation as PowerPoint's own encryption leaves it: the "Current User"
#                   stream's header token says encrypted and the document's records cannot be read without the
#                   key. LibreOffice cannot write that encryption (its export ignores a password), so the file
#                   is one it wrote, marked, and its DocumentContainer scrambled as a cipher would leave it.
#   truncated.docx  the first half of a Word document
#   truncated.xls   the first half of an Excel 97 workbook
#   old.xls         an Excel 4.0 (BIFF4) worksheet, a format LibreOffice reads but cannot write (written here
#                   record by record, since LibreOffice has no filter to write it)
#   notes.doc       plain text named .doc: LibreOffice reads it through its text filter
#   readonly.xlsx   a workbook that asks to be opened read-only (Excel's "read-only recommended")
#   slow.docx       a Word document with a table of 3,000 rows, which LibreOffice takes seconds to load
# The last two are written part by part (ooxml_package), without LibreOffice.
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

import uno
from com.sun.star.awt import Rectangle
from com.sun.star.beans import NamedValue, PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.table import CellRangeAddress

HERE = os.path.dirname(os.path.abspath(__file__))
SOFFICE = os.environ.get("PELMORA_SOFFICE", "/usr/lib/libreoffice/program/soffice.bin")
PASSWORDS = {"protected.docx": "文档-docx-7", "protected.xlsx": "workbook-xlsx-8", "protected.xls": "rc4-xls-9"}
TEXT = "受保护的内容 protected content"


def pv(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start(profile):
    pipe = "pelmora_make_%d" % os.getpid()
    argv = [SOFFICE, "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe,
            "--norestore", "--nologo", "--nodefault", "--headless"]
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(2):  # a fresh profile ends once with code 81
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while proc.poll() is None and time.monotonic() < deadline:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                return proc, ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            except NoConnectException:
                time.sleep(0.2)
        proc.kill()
        proc.wait()
    sys.exit("LibreOffice did not start")


def new_document(desktop, factory, text):
    model = desktop.loadComponentFromURL("private:factory/" + factory, "_blank", 0, (pv("Hidden", True),))
    if factory == "swriter":
        model.getText().setString(text)
    else:
        sheet = model.getSheets().getByIndex(0)
        sheet.getCellByPosition(0, 0).setString(text)
        for row in range(1, 200):
            sheet.getCellByPosition(0, row).setString("第 %d 行 row %d" % (row, row))
            sheet.getCellByPosition(1, row).setValue(row * 1.5)
    return model


def store(model, path, filter_name, password=None, ooxml=False):
    props = [pv("FilterName", filter_name)]
    if password and ooxml:
        # Office 2007+ ("standard") encryption; LibreOffice writes it from the EncryptionData of the descriptor.
        values = []
        for name, value in (("OOXPassword", password), ("CryptoType", "Standard")):
            v = NamedValue()
            v.Name = name
            v.Value = value
            values.append(v)
        props.append(PropertyValue("EncryptionData", 0, uno.Any("[]com.sun.star.beans.NamedValue", tuple(values)), 0))
    elif password:
        props.append(pv("Password", password))  # the binary formats' RC4 protection
    uno.invoke(model, "storeToURL", (uno.systemPathToFileUrl(path),
                                     uno.Any("[]com.sun.star.beans.PropertyValue", tuple(props))))


def truncate(source, target):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(data[: len(data) // 2])


def cfb_stream_offsets(data, wanted):
    """The file offsets of the bytes of stream wanted in a compound file (a stream above the mini-stream cutoff)."""
    sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    at = lambda s: (s + 1) * sector
    fat_sectors = [s for s in struct.unpack_from("<109I", data, 0x4C) if s < 0xFFFFFFFA]
    fat = []
    for s in fat_sectors:
        fat.extend(struct.unpack_from("<%dI" % (sector // 4), data, at(s)))
    def sectors(start):
        while start < 0xFFFFFFFA:
            yield start
            start = fat[start]
    directory = b"".join(data[at(s):at(s) + sector] for s in sectors(struct.unpack_from("<I", data, 0x30)[0]))
    for entry in range(0, len(directory), 128):
        length = struct.unpack_from("<H", directory, entry + 0x40)[0]
        name = directory[entry:entry + max(length - 2, 0)].decode("utf-16-le")
        if name == wanted:
            start, size = struct.unpack_from("<IQ", directory, entry + 0x74)
            offsets = [at(s) + i for s in sectors(start) for i in range(sector)]
            return offsets[:size]
    sys.exit("no stream " + wanted)


def encrypted_look(data):
    plain_mark = re.compile(rb"(\x00\x00\xf6\x0f.{4}\x14\x00\x00\x00)\x5f\xc0\x91\xe3", re.S)
    data, marks = plain_mark.subn(lambda m: m.group(1) + b"\xdf\xc4\xd1\xf3", bytes(data))
    if marks != 1:
        sys.exit("no Current User header in the PowerPoint file")
    data = bytearray(data)
    stream = cfb_stream_offsets(data, "PowerPoint Document")
    kind, length = struct.unpack("<HI", bytes(data[stream[i]] for i in range(2, 8)))
    if kind != 0x03E8:
        sys.exit("the PowerPoint Document stream does not start with its DocumentContainer")
    for n, i in enumerate(stream[8:8 + length]):
        data[i] ^= (n * 151 + 89) & 0xFF
    return bytes(data)


def biff4_worksheet():
    def record(kind, data=b""):
        return struct.pack("<HH", kind, len(data)) + data

    def number(row, value):
        return record(0x0203, struct.pack("<HHH", row, 0, 0x0F) + struct.pack("<d", value))

    return (record(0x0409, struct.pack("<HHH", 0, 0x10, 0))  # BOF: worksheet
            + record(0x0200, struct.pack("<HHHH", 0, 2, 0, 1))  # DIMENSIONS: rows 0-1, column 0
            + number(0, 42.5) + number(1, 7.0) + record(0x000A))  # EOF


def ooxml_package(path, main_type, main_part, main_xml, parts=()):
    """An Office Open XML package: its content types, its relationship to the main part, the main part and further
    parts given as (name, content type or None, text)."""
    overrides = [(main_part, main_type)] + [(name, kind) for name, kind, _ in parts if kind]
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             + "".join('<Override PartName="/%s" ContentType="%s"/>' % o for o in overrides) + '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="%s"/></Relationships>' % main_part)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr(main_part, main_xml)
        for name, _, text in parts:
            z.writestr(name, text)


SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONSHIP_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def readonly_workbook(path):
    workbook = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<workbook xmlns="%s" xmlns:r="%s"><fileSharing readOnlyRecommended="1"/>'
                '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>'
                % (SPREADSHEET_NS, RELATIONSHIP_NS))
    workbook_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                     '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'
                     % RELATIONSHIP_NS)
    sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="%s"><sheetData>'
             '<row r="1"><c r="A1" t="inlineStr"><is><t>只读建议 read-only recommended</t></is></c></row>'
             '</sheetData></worksheet>' % SPREADSHEET_NS)
    ooxml_package(path, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                  "xl/workbook.xml", workbook,
                  [("xl/_rels/workbook.xml.rels", None, workbook_rels),
                   ("xl/worksheets/sheet1.xml",
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml", sheet)])


def slow_document(path, rows=3000):
    def cell(text):
        return "<w:tc><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:tc>" % text
    body = "".join("<w:tr>%s%s</w:tr>" % (cell("第 %d 行 row %d" % (i, i)), cell(str(i * 3))) for i in range(rows))
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
                '<w:tbl><w:tblGrid><w:gridCol w:w="4000"/><w:gridCol w:w="3000"/></w:tblGrid>%s</w:tbl><w:p/>'
                '</w:body></w:document>' % body)
    ooxml_package(path, "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
                  "word/document.xml", document)


def main():
    work = tempfile.mkdtemp(prefix="pelmora-make-office-")
    os.environ["HOME"] = work
    proc, desktop = start(os.path.join(work, "profile"))
    try:
        out = lambda name: os.path.join(HERE, name)
        scratch = lambda name: os.path.join(work, name)

        doc = new_document(desktop, "swriter", TEXT)
        store(doc, out("protected.docx"), "MS Word 2007 XML", PASSWORDS["protected.docx"], ooxml=True)
        store(doc, scratch("plain.docx"), "MS Word 2007 XML")
        doc.close(True)
        truncate(scratch("plain.docx"), out("truncated.docx"))

        book = new_document(desktop, "scalc", TEXT)
        store(book, out("protected.xlsx"), "Calc MS Excel 2007 XML", PASSWORDS["protected.xlsx"], ooxml=True)
        store(book, out("protected.xls"), "MS Excel 97", PASSWORDS["protected.xls"])
        store(book, out("workbook.docx"), "Calc MS Excel 2007 XML")
        store(book, scratch("plain.xls"), "MS Excel 97")
        book.close(True)
        truncate(scratch("plain.xls"), out("truncated.xls"))

        book = new_document(desktop, "scalc", TEXT)
        sheet = book.getSheets().getByIndex(0)
        for row in range(1, 200):
            sheet.getCellByPosition(2, row).setFormula("=B%d*2+SUM($B$2:$B$200)" % (row + 1))
        chart_area = Rectangle()
        chart_area.X, chart_area.Y, chart_area.Width, chart_area.Height = 8000, 1000, 12000, 8000
        cells = CellRangeAddress()
        cells.Sheet, cells.StartColumn, cells.StartRow, cells.EndColumn, cells.EndRow = 0, 1, 1, 2, 20
        sheet.getCharts().addNewByName("chart", chart_area, (cells,), False, False)
        store(book, out("workbook.xls"), "MS Excel 97")
        book.close(True)

        show = desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0, (pv("Hidden", True),))
        store(show, scratch("plain.ppt"), "MS PowerPoint 97")
        show.close(True)
        with open(scratch("plain.ppt"), "rb") as f:
            data = bytearray(f.read())
        with open(out("protected.ppt"), "wb") as f:
            f.write(encrypted_look(data))

        with open(out("old.xls"), "wb") as f:
            f.write(biff4_worksheet())
        with open(out("notes.doc"), "w", encoding="utf-8") as f:
            f.write("Plain text notes\nsecond line\n")
        readonly_workbook(out("readonly.xlsx"))
        slow_document(out("slow.docx"))

        with open(out("PASSWORDS"), "w", encoding="utf-8") as f:
            for name in sorted(PASSWORDS):
                f.write("%s %s\n" % (name, PASSWORDS[name]))
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
