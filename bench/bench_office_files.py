#!/usr/bin/python3
# Writes the documents bench_office opens: a .docx, .xlsx and .pptx of about SIZE bytes each (text, and a picture
# of random pixels that does not compress), made by LibreOffice itself in a throwaway profile.
#   bench_office_files.py DIR [SIZE]
import os
import random
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

SOFFICE = os.environ.get("PELMORA_SOFFICE", "/usr/lib/libreoffice/program/soffice.bin")


def pv(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def noise_png(path, size):
    side = max(16, int((size / 3) ** 0.5))
    rng = random.Random(7)
    rows = b"".join(b"\0" + bytes(rng.getrandbits(8) for _ in range(side * 3)) for _ in range(side))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def main():
    target = os.path.abspath(sys.argv[1])
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 20
    os.makedirs(target, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pelmora-bench-files-")
    os.environ["HOME"] = work
    pipe = "pelmora_bench_files_%d" % os.getpid()
    argv = [SOFFICE, "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(work, "profile")),
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe, "--norestore", "--nologo",
            "--nodefault", "--headless"]
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = None
    for _ in range(2):
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        while ctx is None and proc.poll() is None:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except NoConnectException:
                time.sleep(0.2)
        if ctx is not None:
            break
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    picture = os.path.join(work, "noise.png")
    noise_png(picture, size * 9 // 10)
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    graphic = provider.queryGraphic((pv("URL", uno.systemPathToFileUrl(picture)),))
    words = ["文档", "办公", "report", "budget", "季度", "表格", "meeting", "项目"]
    rng = random.Random(3)
    # Paragraphs of forty words, as documents have them.
    text = "\n".join(" ".join(rng.choice(words) for _ in range(40)) for _ in range(500))

    def picture_shape(model):
        shape = model.createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.Graphic = graphic
        shape.setSize(uno.createUnoStruct("com.sun.star.awt.Size", 8000, 8000))
        return shape

    for factory, name, filter_name in (("swriter", "bench.docx", "MS Word 2007 XML"),
                                       ("scalc", "bench.xlsx", "Calc MS Excel 2007 XML"),
                                       ("simpress", "bench.pptx", "Impress MS PowerPoint 2007 XML")):
        model = desktop.loadComponentFromURL("private:factory/" + factory, "_blank", 0, (pv("Hidden", True),))
        if factory == "swriter":
            model.getText().setString(text)
            frame = model.createInstance("com.sun.star.text.TextGraphicObject")
            frame.Graphic = graphic
            model.getText().insertTextContent(model.getText().getEnd(), frame, False)
        elif factory == "scalc":
            sheet = model.getSheets().getByIndex(0)
            for row in range(2000):
                sheet.getCellByPosition(0, row).setString(" ".join(rng.choice(words) for _ in range(5)))
                sheet.getCellByPosition(1, row).setValue(row * 1.25)
            sheet.getDrawPage().add(picture_shape(model))
        else:
            pages = model.getDrawPages()
            while pages.getCount() < 10:
                pages.insertNewByIndex(pages.getCount() - 1)
            pages.getByIndex(0).add(picture_shape(model))
        model.storeToURL(uno.systemPathToFileUrl(os.path.join(target, name)), (pv("FilterName", filter_name),))
        model.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass
    proc.wait(20)


if __name__ == "__main__":
    main()
