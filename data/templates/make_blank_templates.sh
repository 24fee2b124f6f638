#!/bin/sh
# Writes the blank templates that `pelmoractl init-db` stores in the blank template library: an empty text
# document, spreadsheet and presentation, each made by LibreOffice itself from an empty flat OpenDocument file.
# Run it again only to change them: the files are kept beside this script and compiled into the programs.
# Names a user meets carry LibreOffice's own Chinese names: the sheet is "工作表1" (what Calc calls a new sheet),
# and the slide layouts, which the PowerPoint export always names in English ("Title Slide"), are renamed after
# the export to the names of the Chinese interface (the STR_AUTOLAYOUT_* texts of LibreOffice's sd catalogue).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ns='xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
ns="$ns xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
ns="$ns xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
ns="$ns xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
flat() { # file mimetype body
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.%s"><office:body>%s</office:body></office:document>\n' "$ns" "$2" "$3" >"$work/$1"
}
flat blank.fodt text '<office:text><text:p/></office:text>'
flat blank.fods spreadsheet '<office:spreadsheet><table:table table:name="工作表1"><table:table-row><table:table-cell/></table:table-row></table:table></office:spreadsheet>'
flat blank.fodp presentation '<office:presentation><draw:page draw:name="page1"/></office:presentation>'
cd "$work"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx:"MS Word 2007 XML" blank.fodt >/dev/null
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx:"Calc MS Excel 2007 XML" blank.fods >/dev/null
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pptx:"Impress MS PowerPoint 2007 XML" blank.fodp >/dev/null
python3 - blank.pptx <<'PY'
import re, sys, zipfile
names = {
    "Blank Slide": "空白幻灯片", "Title Slide": "标题幻灯片", "Title, Content": "标题、内容",
    "Title, 2 Content": "标题、两块内容", "Title Only": "仅标题", "Centered Text": "居中的文本",
    "Title, 2 Content and Content": "标题、左侧两块内容、右侧单块内容",
    "Title Content and 2 Content": "标题、左侧单块内容、右侧两块内容",
    "Title, 2 Content over Content": "标题、中间两块内容、下方单块内容",
    "Title, Content over Content": "标题、中间单块内容、下方单块内容",
    "Title, 4 Content": "标题、四块内容", "Title, 6 Content": "标题、六块内容",
}
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    entries = [(i, z.read(i)) for i in z.infolist()]
def rename(m):
    name = m.group(1).decode()
    if name not in names:
        sys.exit("no Chinese name for the slide layout " + name)
    return b'<p:cSld name="' + names[name].encode() + b'"'
with zipfile.ZipFile(path, "w") as z:
    for info, data in entries:
        if info.filename.startswith("ppt/slideLayouts/slideLayout"):
            data = re.sub(rb'<p:cSld name="([^"]*)"', rename, data)
        z.writestr(info, data)
PY
cp blank.docx blank.xlsx blank.pptx "$here/"
