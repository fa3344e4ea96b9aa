#!/usr/bin/python3
"""The writer of the outside-tender sets: tenders in the shapes other buyers write, with our key to each.

A set is a folder of tests/support/tender_sets/: a README.md saying what it exercises and, for each
tender, NAME.txt (the tender in the markup below) with its key NAME.json beside it. The writer
writes each tender the way a buyer or its agent does: with python-docx, Word heading styles in some
and plain bold paragraphs in others, ruled tables, contents pages, running headers and page numbers;
then saved by LibreOffice as .doc or PDF where the buyer publishes those.

    outside_tenders.py SET_DIR OUT_DIR

writes OUT_DIR/<name>.<ext> for every tender and OUT_DIR/key.json, the keys in the tenders' name
order, each with its "name" and "file". docs/tender-sets.md describes the markup and the key; the
texts a tender takes in by reference (@include) are in tests/support/tender_sets/shared/.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

U = "__________"  # a drawn blank
S = "          "  # a blank drawn with spaces


class Writer:
    """One tender being written: the document and its text, for the key's checks."""

    def __init__(self, styled):
        self.doc = Document()
        self.styled = styled  # headings as Word heading styles, else bold paragraphs
        self.text = []
        # The text as a plain-text export gives it: a table's row is one line, its cells apart by tabs.
        self.export = []
        normal = self.doc.styles["Normal"]
        normal.font.size = Pt(11)
        rpr = normal.element.get_or_add_rPr()
        fonts = rpr.find(qn("w:rFonts"))
        if fonts is None:
            fonts = OxmlElement("w:rFonts")
            rpr.append(fonts)
        fonts.set(qn("w:eastAsia"), "SimSun")
        self._break = False

    def page(self):
        self._break = True
        self.export.append("\f")

    def _para(self, text, bold=False, center=False, size=None, style=None):
        p = self.doc.add_paragraph(style=style)
        if self._break:
            p.paragraph_format.page_break_before = True
            self._break = False
        if center:
            p.alignment = WD_ALIGN_PARAGRAPH.CENTER
        run = p.add_run(text)
        run.bold = bold or None
        if size:
            run.font.size = Pt(size)
        self.text.append(text)
        self.export.append(text)
        return p

    def h(self, level, text, center=None):
        """A heading: a Word heading style, or bold text sized by its level."""
        if center is None:
            center = level == 1
        if self.styled:
            return self._para(text, center=center, style="Heading %d" % level)
        return self._para(text, bold=True, center=center, size={1: 16, 2: 14, 3: 12}.get(level, 11))

    def p(self, text="", bold=False, center=False):
        return self._para(text, bold=bold, center=center)

    def ps(self, lines):
        for line in lines:
            self.p(line)

    def numbered(self, text):
        """A paragraph numbered by Word itself (the List Number style): the number is not in the text."""
        return self._para(text, style="List Number")

    def table(self, rows, bold_first=True, repeat=False):
        """A ruled table; with `repeat` its first row is the column heads Word and LibreOffice set
        again at the top of each page the table runs onto."""
        cols = max(len(r) for r in rows)
        t = self.doc.add_table(rows=0, cols=cols)
        t.style = "Table Grid"
        for i, r in enumerate(rows):
            row = t.add_row()
            if repeat and i == 0:
                row._tr.get_or_add_trPr().append(OxmlElement("w:tblHeader"))
            cells = row.cells
            for k in range(cols):
                value = r[k] if k < len(r) else ""
                lines = value.split("\n")
                cells[k].paragraphs[0].add_run(lines[0]).bold = (bold_first and i == 0) or None
                for more in lines[1:]:
                    cells[k].add_paragraph(more)
                self.text.extend(lines)
            self.export.append("\t".join(r))
        self.doc.add_paragraph()
        return t

    def boxed(self, text):
        """A heading written in a one-cell table, as some buyers box their chapter titles."""
        t = self.doc.add_table(rows=1, cols=1)
        t.style = "Table Grid"
        cell = t.rows[0].cells[0]
        cell.paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.CENTER
        r = cell.paragraphs[0].add_run(text)
        r.bold = True
        r.font.size = Pt(16)
        self.text.append(text)
        self.export.append(text)
        if self._break:
            # The break goes on an empty paragraph before the table.
            self._break = False
        self.doc.add_paragraph()

    def underlined(self, before, after, width=12):
        """A line whose blank is drawn as underlined spaces."""
        p = self.doc.add_paragraph()
        p.add_run(before)
        p.add_run("\u3000" * (width // 2)).underline = True
        p.add_run(after)
        self.text.append(before + after)
        self.export.append(before + "\u3000" * (width // 2) + after)

    def tabbed(self, parts):
        """A line whose blanks are underlined tabs, as Word users draw them: parts alternate text and
        None (a blank)."""
        p = self.doc.add_paragraph()
        text = []
        for part in parts:
            if part is None:
                p.add_run("\t\t").underline = True
            else:
                p.add_run(part)
                text.append(part)
        self.text.append("".join(text))
        self.export.append("".join("\t\t" if part is None else part for part in parts))

    def columns(self, cols):
        """Starts a new section on a new page typeset in `cols` text columns, as some buyers set their
        instructions to bidders."""
        from docx.enum.section import WD_SECTION
        sec = self.doc.add_section(WD_SECTION.NEW_PAGE)
        sect_pr = sec._sectPr
        for old in sect_pr.findall(qn("w:cols")):
            sect_pr.remove(old)
        c = OxmlElement("w:cols")
        c.set(qn("w:num"), str(cols))
        c.set(qn("w:space"), "425")
        sect_pr.append(c)
        self.export.append("\f")

    def contents(self, entries, leader="\t"):
        self.p("目    录", bold=True, center=True)
        for title, page in entries:
            if leader == "\t":
                self.p("%s\t%d" % (title, page))
            else:
                self.p("%s%s%d" % (title, leader * 12, page))

    def running(self, header, footer="第 {PAGE} 页 共 {NUMPAGES} 页"):
        sec = self.doc.sections[0]
        hp = sec.header.paragraphs[0]
        hp.text = header
        hp.alignment = WD_ALIGN_PARAGRAPH.CENTER
        fp = sec.footer.paragraphs[0]
        fp.alignment = WD_ALIGN_PARAGRAPH.CENTER
        rest = footer
        while rest:
            at = rest.find("{")
            if at < 0:
                fp.add_run(rest)
                break
            fp.add_run(rest[:at])
            end = rest.index("}", at)
            field(fp, rest[at + 1:end])
            rest = rest[end + 1:]

    def all_text(self):
        return "\n".join(self.text)


def field(par, instr):
    fld = OxmlElement("w:fldSimple")
    fld.set(qn("w:instr"), instr)
    r = OxmlElement("w:r")
    t = OxmlElement("w:t")
    t.text = "1"
    r.append(t)
    fld.append(r)
    par._p.append(fld)


# ---------------------------------------------------------------------------
# The markup. A tender is a list of steps, (method of Writer, its arguments); parse() reads them
# from a text, play() writes them.

ATTRS = {"center", "left"}
ATTR_TAIL = re.compile(r" \{([a-z ]*)\}$")
BLANK = re.compile(r"\{__(\d*)\}")
FORMATS = ("docx", "doc", "pdf", "txt", "txt-docx")


class MarkupError(Exception):
    pass


def _attrs(line, where):
    """The line without its trailing {attribute …} block, and the attributes."""
    m = ATTR_TAIL.search(line)
    if not m:
        return line, set()
    words = set(m.group(1).split())
    if not words <= ATTRS:
        raise MarkupError("%s: unknown attribute %s" % (where, sorted(words - ATTRS)))
    return line[:m.start()], words


def _cells(line, where):
    """The cells of a table row `| a | b |`: one space of padding each side is dropped; \\| is a bar,
    \\n a new line inside the cell, \\\\ a backslash."""
    if len(line) < 2 or not line.endswith("|"):
        raise MarkupError("%s: a table row ends with |" % where)
    cells, cur, i = [], [], 1
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            nxt = line[i + 1]
            cur.append({"|": "|", "n": "\n", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
            continue
        if c == "|":
            cell = "".join(cur)
            if cell.startswith(" "):
                cell = cell[1:]
            if cell.endswith(" "):
                cell = cell[:-1]
            cells.append(cell)
            cur = []
        else:
            cur.append(c)
        i += 1
    return cells


def _blanks(text, where):
    """A line with {__} marks for its blanks: the pieces between them and the marks' widths."""
    pieces, widths, at = [], [], 0
    for m in BLANK.finditer(text):
        pieces.append(text[at:m.start()])
        widths.append(int(m.group(1)) if m.group(1) else None)
        at = m.end()
    pieces.append(text[at:])
    if not widths:
        raise MarkupError("%s: the line marks no blank with {__}" % where)
    return pieces, widths


DIGITS = "零壹贰叁肆伍陆柒捌玖"
CN_DIGITS = "〇一二三四五六七八九"


def amount_words(amount):
    """An amount in yuan as a tender writes it in capitals: 486000 → 肆拾捌万陆仟元整,
    1200.5 → 壹仟贰佰元伍角."""
    fen = round(float(amount) * 100)
    if fen < 0 or fen >= 10 ** 14:
        raise ValueError("an amount from 0 to under a trillion yuan")
    yuan, jiao, fen = fen // 100, fen // 10 % 10, fen % 10

    def four(n):  # 0 < n < 10000, with the zeros a reader says inside it
        out, zero = "", False
        for unit, d in zip("仟佰拾 ", ("%04d" % n)):
            d = int(d)
            if d == 0:
                zero = bool(out)
                continue
            if zero:
                out += "零"
                zero = False
            out += DIGITS[d] + unit.strip()
        return out
    words, groups, skipped = "", [], False
    while yuan:
        groups.append(yuan % 10000)
        yuan //= 10000
    for i in range(len(groups) - 1, -1, -1):
        g = groups[i]
        if g == 0:
            skipped = bool(words)
            continue
        if words and (skipped or g < 1000):
            words += "零"
        skipped = False
        words += four(g) + ["", "万", "亿", "万亿"][i]
    if jiao == 0 and fen == 0:
        return (words or "零") + "元整"
    words = words + "元" if words else ""
    if jiao:
        words += DIGITS[jiao] + "角"
    elif words:
        words += "零"
    return words + (DIGITS[fen] + "分" if fen else "")


def date_words(iso):
    """A date as a cover writes it: 2027-03-16 → 二〇二七年三月十六日 (2027-03 → 二〇二七年三月)."""
    m = re.fullmatch(r"(\d{4})-(\d{2})(?:-(\d{2}))?", iso)
    if not m:
        raise ValueError("a date is YYYY-MM or YYYY-MM-DD")

    def small(n):
        return ("" if n < 10 else ("十" if n < 20 else CN_DIGITS[n // 10] + "十")) + (CN_DIGITS[n % 10] if n % 10 or n < 10 else "")
    out = "".join(CN_DIGITS[int(c)] for c in m.group(1)) + "年" + small(int(m.group(2))) + "月"
    return out + (small(int(m.group(3))) + "日" if m.group(3) else "")


FUNCTIONS = {"words": amount_words, "date": date_words}


def _substitute(text, values, where):
    """{{name}} is a shared text's value; {{words 486000}} and {{date 2027-03-16}} are written out."""
    def one(m):
        name, _, arg = m.group(1).partition(" ")
        if name in FUNCTIONS and arg:
            try:
                return FUNCTIONS[name](arg.strip())
            except ValueError as e:
                raise MarkupError("%s: {{%s}}: %s" % (where, m.group(1), e))
        if values is None or name not in values or arg:
            raise MarkupError("%s: {{%s}} is given no value" % (where, m.group(1)))
        return values[name]
    return re.sub(r"\{\{([\w-]+(?: [^{}]*)?)\}\}", one, text)


def parse(text, source, shared_dir, values=None, depth=0):
    """The settings (format, headings) and the steps of a tender's text."""
    settings, steps = {}, []
    table, table_bold, table_repeat = None, True, False
    contents = None
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    params = {}
    for n, line in enumerate(lines, 1):
        where = "%s:%d" % (source, n)
        if values is not None:
            if line.startswith("@param "):
                k, _, v = line[7:].partition("=")
                params[k.strip()] = v
                continue
            line = _substitute(line, dict(params, **values), where)
        elif "{{" in line:
            line = _substitute(line, None, where)
        if table is not None and line.startswith("+ "):
            table[-1][-1] += "\n" + line[2:]  # one more paragraph in the row's last cell
            continue
        if table is not None and not line.startswith("|"):
            steps.append(("table", (table, table_bold, table_repeat)))
            table, table_bold, table_repeat = None, True, False
        if contents is not None:
            if line == "":
                steps.append(("contents", contents))
                contents = None
                continue
            title, _, page = line.rpartition(" ")
            if not title or not page.isdigit():
                raise MarkupError("%s: a contents entry is a title and a page number" % where)
            contents[0].append((title, int(page)))
            continue
        if line == "" or line.startswith("%"):
            continue
        if line == "---":
            steps.append(("page", ()))
        elif line.startswith("|"):
            table = table if table is not None else []
            table.append(_cells(line, where))
        elif line.startswith("#"):
            m = re.match(r"(#+) (.*)$", line)
            if not m:
                raise MarkupError("%s: a heading is #… and a space before its text" % where)
            body, attrs = _attrs(m.group(2), where)
            level = len(m.group(1))
            center = True if "center" in attrs else False if "left" in attrs else level == 1
            steps.append(("h", (level, body, center)))
        elif line.startswith("@"):
            name, _, rest = line[1:].partition(" ")
            if name in ("format", "headings"):
                if steps or depth:
                    raise MarkupError("%s: @%s stands before the tender's text" % (where, name))
                if name == "format" and rest not in FORMATS:
                    raise MarkupError("%s: the format is one of %s" % (where, ", ".join(FORMATS)))
                if name == "headings" and rest not in ("styled", "bold"):
                    raise MarkupError("%s: headings are styled or bold" % where)
                settings[name] = rest
            elif name == "table" and rest in ("plain", "repeat", "plain repeat"):
                table_bold = table_bold and "plain" not in rest
                table_repeat = table_repeat or "repeat" in rest
            elif name == "boxed":
                steps.append(("boxed", (rest,)))
            elif name == "numbered":
                steps.append(("numbered", (rest,)))
            elif name == "columns" and rest.isdigit():
                steps.append(("columns", (int(rest),)))
            elif name == "running":
                header, sep, footer = rest.partition(" || ")
                steps.append(("running", (header, footer) if sep else (header,)))
            elif name == "contents":
                contents = ([], rest if rest else "\t")
            elif name == "underlined":
                pieces, widths = _blanks(rest, where)
                if len(widths) != 1:
                    raise MarkupError("%s: an underlined line has one blank" % where)
                steps.append(("underlined", (pieces[0], pieces[1], widths[0] or 12)))
            elif name == "tabbed":
                pieces, widths = _blanks(rest, where)
                parts = [pieces[0]] if pieces[0] else []
                for piece in pieces[1:]:
                    parts.append(None)
                    if piece:
                        parts.append(piece)
                steps.append(("tabbed", (parts,)))
            elif name == "file":
                if not re.fullmatch(r"[a-z0-9-]+", rest):
                    raise MarkupError("%s: a file's name is lower-case letters, digits and -" % where)
                steps.append(("file", (rest,)))
            elif name == "include":
                if depth > 4:
                    raise MarkupError("%s: includes nest too deep" % where)
                inc, *pairs = [x.strip() for x in rest.split(" | ")]
                given = {}
                for pair in pairs:
                    k, eq, v = pair.partition("=")
                    if not eq:
                        raise MarkupError("%s: an include's value is name=value" % where)
                    given[k] = v
                path = os.path.join(shared_dir, inc + ".txt")
                if not re.fullmatch(r"[a-z0-9-]+", inc) or not os.path.exists(path):
                    raise MarkupError("%s: no shared text %s" % (where, inc))
                with open(path, encoding="utf-8") as f:
                    _, more = parse(f.read(), path, shared_dir, given, depth + 1)
                steps.extend(more)
            else:
                raise MarkupError("%s: unknown line @%s" % (where, name))
        else:
            body, attrs = _attrs(line, where)
            bold = len(body) >= 4 and body.startswith("**") and body.endswith("**")
            if bold:
                body = body[2:-2]
            elif body.startswith("\\"):
                body = body[1:]
            steps.append(("p", (body, bold, "center" in attrs)))
    if table is not None:
        steps.append(("table", (table, table_bold, table_repeat)))
    if contents is not None:
        steps.append(("contents", contents))
    return settings, steps


def play(styled, steps):
    """Writes the steps; the documents in order, the first the tender's main file, each after it
    one that an @file line starts (its name's suffix)."""
    docs = [("", Writer(styled))]
    for method, args in steps:
        if method == "file":
            docs.append((args[0], Writer(styled)))
            continue
        getattr(docs[-1][1], method)(*args)
    return docs


def read_tender(path, shared_dir):
    with open(path, encoding="utf-8") as f:
        settings, steps = parse(f.read(), path, shared_dir)
    if "format" not in settings or "headings" not in settings:
        raise MarkupError("%s: the tender says its @format and its @headings first" % path)
    return settings, steps


# ---------------------------------------------------------------------------

def compact(s):
    return "".join(s.split())


def check_key(name, key, text):
    """Every phrase of the key stands in the tender as written: a key that names what the
    tender does not say would grade nothing."""
    t = compact(text)
    phrases = [v for k, v in key["facts"].items() if v and k in ("projectName", "projectCode", "purchaser", "agency")]
    for lst in key["veto"]:
        phrases.append(lst["head"])
        phrases.extend(lst["items"])
    phrases += key["star"] + key["not_veto"] + [f["title"] for f in key["forms"]] + key.get("also", [])
    for b in key["blanks"]:
        phrases.append(b["form"])
        phrases.extend(x[0] for x in b["blanks"] if x[0])
        phrases.extend(b["beyond"])
    missing = [p for p in phrases if compact(p) not in t]
    if missing:
        raise SystemExit("%s: the key names what the tender does not say: %s" % (name, missing))


def convert(src, fmt, out_dir, profile):
    filt = {"doc": "doc:MS Word 97", "pdf": "pdf:writer_pdf_Export"}[fmt]
    subprocess.run(["timeout", "300", "soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                    "--convert-to", filt, "--outdir", out_dir, src], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def from_export(lines):
    """A .docx made from a plain-text export, as a buyer pastes one into Word: a paragraph a line,
    a table's row one paragraph with its cells apart by tabs, a page break at each form feed."""
    doc = Document()
    brk = False
    for line in "\n".join(lines).split("\n"):
        if line == "\f":
            brk = True
            continue
        p = doc.add_paragraph(line)
        if brk:
            p.paragraph_format.page_break_before = True
            brk = False
    return doc


def tenders_of(set_dir):
    names = sorted(f[:-4] for f in os.listdir(set_dir) if f.endswith(".txt"))
    if not names:
        raise SystemExit(set_dir + ": no tender (NAME.txt) in the set")
    return names


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: outside_tenders.py SET_DIR OUT_DIR")
    set_dir, out = sys.argv[1], sys.argv[2]
    shared = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tender_sets", "shared")
    os.makedirs(out, exist_ok=True)
    keys = []
    work = tempfile.mkdtemp(prefix="outside-tenders-")
    try:
        pending = []
        for name in tenders_of(set_dir):
            try:
                settings, steps = read_tender(os.path.join(set_dir, name + ".txt"), shared)
            except MarkupError as e:
                raise SystemExit(str(e))
            with open(os.path.join(set_dir, name + ".json"), encoding="utf-8") as f:
                key = json.load(f)
            fmt = settings["format"]
            docs = play(settings["headings"] == "styled", steps)
            check_key(name, key, "\n".join(w.all_text() for _, w in docs))
            files = []
            for suffix, w in docs:
                base = name + ("-" + suffix if suffix else "")
                files.append(base + "." + ("docx" if fmt == "txt-docx" else fmt))
                if fmt == "txt-docx":
                    from_export(w.export).save(os.path.join(out, base + ".docx"))
                elif fmt == "txt":
                    with open(os.path.join(out, base + ".txt"), "w", encoding="utf-8") as f:
                        f.write("\n".join(w.export) + "\n")
                elif fmt == "docx":
                    w.doc.save(os.path.join(out, base + ".docx"))
                else:
                    src = os.path.join(work, base + ".docx")
                    w.doc.save(src)
                    pending.append((src, fmt))
            key["name"] = name
            key["file"] = files[0]
            if len(files) > 1:
                key["parts"] = files[1:]
            key.setdefault("header", "")
            key.setdefault("not_forms", [])
            keys.append(key)
        profile = os.path.join(work, "profile")
        for src, fmt in pending:
            convert(src, fmt, out, profile)
        for key in keys:
            for f in [key["file"]] + key.get("parts", []):
                if not os.path.exists(os.path.join(out, f)):
                    raise SystemExit("LibreOffice did not write " + f)
        with open(os.path.join(out, "key.json"), "w", encoding="utf-8") as f:
            json.dump(keys, f, ensure_ascii=False, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
