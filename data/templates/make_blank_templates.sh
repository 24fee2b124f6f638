#!/bin/sh
# Writes the blank templates that `pelmoractl init-db` stores in the blank template library: an empty text
# document, spreadsheet and presentation, each made by LibreOffice itself from an empty flat OpenDocument file.
# Run it again only to change them: the files are kept beside this script and compiled into the programs.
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
flat blank.fods spreadsheet '<office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell/></table:table-row></table:table></office:spreadsheet>'
flat blank.fodp presentation '<office:presentation><draw:page draw:name="page1"/></office:presentation>'
cd "$work"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx:"MS Word 2007 XML" blank.fodt >/dev/null
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to xlsx:"Calc MS Excel 2007 XML" blank.fods >/dev/null
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pptx:"Impress MS PowerPoint 2007 XML" blank.fodp >/dev/null
cp blank.docx blank.xlsx blank.pptx "$here/"
