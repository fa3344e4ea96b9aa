#!/usr/bin/env bash
# Writes the 1,870-page tender whose fonts change on every page: 85 parts of 22
# pages, each a document of its own (clauses in another CJK face, the installed
# faces taken in turn) exported to PDF on its own by LibreOffice, so each part
# embeds font subsets of its own; then collated with qpdf, so that page k comes
# from part k mod 85, as a tender bound together page by page from separately
# exported parts does.
#
#   bench/make_collated_fonts_pdf.sh OUT.pdf [WORK_DIR]
#
# The parts stay in WORK_DIR (default: beside OUT.pdf) and are reused.
# Needs soffice, qpdf and CJK faces (fonts-wqy-zenhei, fonts-arphic-*, fonts-noto-cjk).
set -euo pipefail
out=${1:?usage: make_collated_fonts_pdf.sh OUT.pdf [WORK_DIR]}
work=${2:-$(dirname "$out")/collated-parts}
parts=85
pages=22
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 1; }
command -v soffice >/dev/null || { echo "soffice is needed" >&2; exit 1; }
mkdir -p "$work/src"
missing=0
for ((i = 0; i < parts; i++)); do [ -s "$work/part$i.pdf" ] || missing=1; done
if [ "$missing" = 1 ]; then
  python3 - "$work/src" "$parts" "$pages" <<'PY'
import subprocess, sys
from xml.sax.saxutils import escape
out, parts, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
wanted = ["WenQuanYi Zen Hei", "AR PL UMing CN", "WenQuanYi Micro Hei", "AR PL UKai CN", "Noto Serif CJK SC",
          "Noto Sans CJK SC"]
have = subprocess.run(["fc-list", ":lang=zh", "family"], capture_output=True, text=True).stdout
faces = [f for f in wanted if f in have]
if not faces:
    sys.exit("no CJK face installed (fonts-wqy-zenhei, fonts-arphic-uming, fonts-noto-cjk)")
words = ("投标人须具备有效的营业执照与相应资质证书近三年类似工程业绩项目经理应持有注册建造师证书安全生产许可证"
         "技术参数响应偏离表质量保证措施施工组织设计进度计划文明施工环境保护应急预案售后服务承诺培训方案付款方式"
         "合同条款履约保证金投标保证金评标办法综合评分法商务部分技术部分价格部分废标条款澄清答疑补遗通知开标")
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')
for i in range(parts):
    face = faces[i % len(faces)]
    body = []
    for p in range(pages):
        body.append('<text:p text:style-name="H">第%d部分 第%d节 %s</text:p>' % (i + 1, p + 1, words[(i + p) % 40:(i + p) % 40 + 12]))
        for k in range(14):
            start = (i * 7 + p * 13 + k * 5) % (len(words) - 60)
            body.append('<text:p text:style-name="B">%d.%d %s。</text:p>' % (p + 1, k + 1, escape(words[start:start + 58])))
    doc = ('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.text">'
           '<office:font-face-decls><style:font-face style:name="F" svg:font-family="\'%s\'"/></office:font-face-decls>'
           '<office:styles><style:style style:name="Standard" style:family="paragraph"><style:text-properties '
           'style:font-name="F" style:font-name-asian="F" fo:font-size="11pt" style:font-size-asian="11pt"/>'
           '</style:style></office:styles><office:automatic-styles>'
           '<style:style style:name="H" style:family="paragraph" style:parent-style-name="Standard">'
           '<style:paragraph-properties fo:break-before="page" fo:margin-bottom="4mm"/>'
           '<style:text-properties fo:font-size="15pt" style:font-size-asian="15pt"/></style:style>'
           '<style:style style:name="B" style:family="paragraph" style:parent-style-name="Standard">'
           '<style:paragraph-properties fo:margin-bottom="2mm"/></style:style></office:automatic-styles>'
           '<office:body><office:text>%s</office:text></office:body></office:document>') % (ns, face, "".join(body))
    open("%s/part%d.fodt" % (out, i), "w", encoding="utf-8").write(doc)
PY
  soffice "-env:UserInstallation=file://$work/lo" --headless --convert-to pdf --outdir "$work" "$work"/src/part*.fodt \
    >/dev/null 2>&1
fi
list=()
for ((i = 0; i < parts; i++)); do
  [ -s "$work/part$i.pdf" ] || { echo "LibreOffice did not write part $i" >&2; exit 1; }
  list+=("$work/part$i.pdf")
done
qpdf --empty --collate --pages "${list[@]}" -- "$out.part"
mv "$out.part" "$out"
