# Prints, as JSON, the font values the layout engine must read the same way:
# python3 sfnt_expect.py FILE FACE CODEPOINT...
import json
import sys

from fontTools.ttLib import TTFont

path, face = sys.argv[1], int(sys.argv[2])
cps = [int(x) for x in sys.argv[3:]]
f = TTFont(path, fontNumber=face, lazy=True)
cmap = f.getBestCmap() or {}
hmtx = f["hmtx"]
out = {
    "unitsPerEm": f["head"].unitsPerEm,
    "ascender": f["hhea"].ascent,
    "descender": f["hhea"].descent,
    "lineGap": f["hhea"].lineGap,
    "winAscent": f["OS/2"].usWinAscent if "OS/2" in f else None,
    "winDescent": f["OS/2"].usWinDescent if "OS/2" in f else None,
    "glyphs": {},
}
for cp in cps:
    name = cmap.get(cp)
    gid = f.getGlyphID(name) if name else 0
    adv = hmtx[name][0] if name else hmtx[f.getGlyphOrder()[0]][0]
    out["glyphs"][str(cp)] = [gid, adv]
print(json.dumps(out))
