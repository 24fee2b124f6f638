#!/bin/sh
# Writes the documents of the content-search tests: a text file turned into Office, OpenDocument and PDF files by
# LibreOffice, a spreadsheet from a CSV file, and a scanned-looking image (ImageMagick, WenQuanYi font).
set -e
cd "$(dirname "$0")"
printf '年度预算报告\nThe annual budget review for 2026.\n第二段：项目进度。\n' > report.txt
printf '部门,预算\nSales,Budget 500\n' > sheet.csv
for kind in docx odt pdf; do soffice --headless --convert-to "$kind" report.txt; done
soffice --headless --infilter="CSV:44,34,76" --convert-to xlsx sheet.csv
convert -background white -fill black -font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc -pointsize 48 \
    label:"年度预算报告
Annual Budget" scan.png
