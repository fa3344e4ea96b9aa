"""Typing into the bid editor the moment it opens a body: the editor's own work on a freshly loaded
body (page marks, display gaps, counters, the HTML prepared for saving) never moves the caret the
writer placed, so every character lands where it was typed and is stored there."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402


def paragraph(i):
    # Latin letters and digits beside Chinese ones: every paragraph carries display gaps.
    return f"第{i}段：本项目采用BIM技术进行深化设计，工期为180日历天，质量目标为合格。"


def body_of(n):
    """`n` paragraphs; a long body also has chapter headings and a table every 60 paragraphs."""
    if n <= 60:
        return "".join(f"<p>{paragraph(i)}</p>" for i in range(n))
    parts = []
    for i in range(n):
        if i % 40 == 0:
            parts.append(f"<h2>第{i // 40 + 1}章 施工方案</h2>")
        parts.append(f"<p>{paragraph(i)}</p>")
        if i % 60 == 59:
            parts.append("<table><tr><td><p>序号</p></td><td><p>名称abc</p></td></tr>"
                         "<tr><td><p>1</p></td><td><p>钢筋HRB400</p></td></tr></table>")
    parts.append("<p>全篇完。</p>")
    return "".join(parts)


# (name, paragraphs in the body, paragraph typed into, characters before the caret or None for its end,
#  whether it is scrolled into view first, keys typed in one go, then keys typed one at a time after pauses)
CASES = [
    ("long body, end of a visible paragraph", 600, 2, None, True, "立即输入", "再写三字"),
    ("long body, inside a visible paragraph", 600, 1, 3, True, "中间", "插入文字"),
    # Placed from a script (as find, the outline and located passages do) far below the view.
    ("long body, inside a far paragraph", 600, 450, 5, False, "远处", "输入"),
    ("short body, end of the last paragraph", 60, 59, None, False, "预览前新写的一句", "尾"),
]


class EditorCaret(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.project = cls.create_project("光标测试项目", "C-1", category="货物")
        cls.d.reload()

    def open_with(self, body):
        """Stores `body` and opens the editor on it; returns once the body is editable and holds it."""
        d = self.bid(self.project)
        self.save_bid(d["id"], body, d["version"])
        self.d.js("window.__stale = true; location.hash = '#/bid/editor'; location.reload();")
        wait_until(lambda: self.d.js(
            "if (window.__stale) return false;"
            "const b = document.querySelector('[data-testid=bid-body][contenteditable=true]');"
            "return !!b && b.textContent.includes('质量目标为合格');"), 60, interval=0.01, what="the opened body")
        return d

    def place(self, index, offset, scroll):
        """The caret into the `index`-th paragraph of the body, after `offset` characters of its text
        (at its end when None), into the text node itself; `scroll` brings the paragraph into view.
        A far paragraph of a long body is not in the page (a placeholder stands for it): the caret
        goes there through the editor, as find, the outline and located passages put it."""
        ok = self.d.js("""
            const el = document.querySelector('[data-testid=bid-body]');
            const p = [...el.querySelectorAll(':scope > p')].find(e => e.textContent.replace(/\\u00a0| /g, '').startsWith(arguments[0]));
            if (!p) {
                if (arguments[2]) return false;
                const ed = el.editor;
                let at = null;
                ed.state.doc.forEach((n, off) => { if (at === null && n.type.name === 'paragraph' && n.textContent.startsWith(arguments[0])) at = off + 1 + (arguments[1] === null ? n.content.size : arguments[1]); });
                if (at === null) return false;
                ed.chain().focus().setTextSelection(at).run();
                return 'editor';
            }
            if (arguments[2]) p.scrollIntoView({block: 'center'});
            el.focus();
            const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT,
                {acceptNode: n => n.parentElement.closest('.doc-autospace') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT});
            let left = arguments[1], node = null, at = 0, last = null;
            while ((node = walker.nextNode())) {
                last = node;
                if (left !== null && left <= node.data.length) { at = left; break; }
                if (left !== null) left -= node.data.length;
            }
            if (!node) { node = last; at = last.data.length; }
            const r = document.createRange(); r.setStart(node, at); r.collapse(true);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);
            return true;""", f"第{index}段", offset, scroll)
        self.assertTrue(ok, f"paragraph {index}")

    def stored(self, doc_id):
        with self.db() as c:
            return c.execute("select content, version from bid_document where id = ?", (doc_id,)).fetchone()

    def keys(self, text):
        el = self.d.find("[data-testid=bid-body]")
        self.d.cmd("POST", f"/element/{el}/value", {"text": text})

    def test_typed_text_lands_where_the_caret_was_placed(self):
        for name, count, index, offset, scroll, burst, slow in CASES:
            with self.subTest(name):
                body = body_of(count)
                d = self.open_with(body)
                self.place(index, offset, scroll)
                self.keys(burst)
                # Then a key after each pause long enough for the editor's background passes to start.
                for ch in slow:
                    time.sleep(0.7)
                    self.keys(ch)
                self.check_stored(d, body, index, offset, burst + slow)

    def check_stored(self, d, body, index, offset, typed):
        """After a save: `typed` stands in paragraph `index` after `offset` characters (its end when
        None) and nowhere else."""
        text = paragraph(index)
        cut = len(text) if offset is None else offset
        want = text[:cut] + typed + text[cut:]
        wait_until(lambda: typed in self.d.js(
            "const k = document.querySelector('[data-testid=bid-body]').cloneNode(true);"
            "k.querySelectorAll('.doc-autospace').forEach(e => e.remove()); return k.textContent;"),
            10, what="the typed text in the body")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: self.stored(d["id"])[1] > d["version"] + 1, 20, what="the save")
        stored = self.stored(d["id"])[0]
        # The paragraphs holding a typed character: only the one typed into, as typed.
        chars = "[" + re.escape(typed) + "]"
        self.assertEqual(re.findall(f"<p>[^<]*{chars}[^<]*</p>", stored), [f"<p>{want}</p>"])
        # No typed character went anywhere else (headings and cells included).
        self.assertEqual(len(re.findall(chars, stored)), len(re.findall(chars, body)) + len(typed))

    def point_in(self, index):
        """A point on the first line of paragraph `index` (brought into view) well inside its text,
        and how many of its characters come before the caret the browser's hit test puts there."""
        return self.d.js("""
            const el = document.querySelector('[data-testid=bid-body]');
            const p = [...el.querySelectorAll(':scope > p')].find(e => e.textContent.replace(/\u00a0| /g, '').startsWith(arguments[0]));
            p.scrollIntoView({block: 'center'});
            for (let y = 0; y < innerHeight; y += 3) for (let x = 0; x < innerWidth; x += 25) {
                const r = document.caretRangeFromPoint(x, y);
                if (!r || r.startContainer.nodeType !== 3 || !p.contains(r.startContainer)) continue;
                if (r.startContainer.parentElement.closest('.doc-autospace')) continue;
                const before = document.createRange(); before.setStart(p, 0); before.setEnd(r.startContainer, r.startOffset);
                const k = document.createElement('div'); k.appendChild(before.cloneContents());
                k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
                const n = k.textContent.length;
                if (n >= 4 && n <= 10) return [x, y, n];
            }
            return null;""", f"第{index}段")

    def click(self, x, y):
        self.d.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                                     "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y},
                                                                 {"type": "pointerDown", "button": 0},
                                                                 {"type": "pointerUp", "button": 0}]}]})
        self.d.cmd("DELETE", "/actions")

    def test_typed_text_lands_where_the_mouse_placed_the_caret(self):
        # The paper is zoomed to fit the window, not at 1: a click must still put the caret on the
        # character clicked, not at the start of its paragraph.
        # (name, paragraphs in the body, paragraph clicked, seconds after opening before the click)
        for name, count, index, wait in [
            ("long body, at once", 600, 3, 0),
            ("long body, once settled", 600, 5, 4),
            ("short body, at once", 60, 2, 0),
        ]:
            with self.subTest(name):
                body = body_of(count)
                d = self.open_with(body)
                # The fit zoom follows the paper's first layout (a size observer), a frame or so after the body opens.
                wait_until(lambda: float(self.d.js("return getComputedStyle(document.querySelector('[data-testid=doc-paper]')).zoom")) < 0.95,
                           10, interval=0.01, what="the fit zoom")
                time.sleep(wait)
                at = self.point_in(index)
                self.assertIsNotNone(at, f"a point in paragraph {index}")
                x, y, before = at
                self.click(x, y)
                self.keys("点")
                time.sleep(0.7)
                self.keys("击")
                self.check_stored(d, body, index, before, "点击")

    def test_long_body_is_drawn_near_the_view_only(self):
        # The blocks of a long body far from the view stand in as placeholders of their height;
        # those in view are drawn, and scrolling far draws the new view's blocks, where typing
        # works as anywhere.
        body = body_of(600)
        d = self.open_with(body)
        state = """
            const el = document.querySelector('[data-testid=bid-body]');
            const kids = [...el.children];
            const inView = kids.filter(k => { const r = k.getBoundingClientRect(); return r.bottom > 0 && r.top < innerHeight; });
            const stub = k => k.classList.contains('vorla-stub');
            return {
              inViewStubs: inView.filter(stub).length,
              inView: inView.length,
              target: el.textContent.replace(/\\u00a0| /g, '').includes(arguments[0]),
              stubs: kids.filter(stub).length,
              count: kids.length,
              blocks: el.editor.state.doc.childCount,
            };"""
        s = wait_until(lambda: (lambda r: r if r["stubs"] > 0 else None)(self.d.js(state, "第500段")), 20, what="far blocks as placeholders")
        self.assertGreater(s["inView"], 0, s)
        self.assertEqual(s["inViewStubs"], 0, s)
        self.assertFalse(s["target"], s)
        self.assertGreater(s["stubs"], s["count"] // 2)
        # Every block keeps its place in the page.
        self.assertEqual(s["count"], s["blocks"])
        jump = """
            const ed = document.querySelector('[data-testid=bid-body]').editor;
            let at = null;
            ed.state.doc.forEach((n, off) => { if (at === null && n.textContent.startsWith(arguments[0])) at = off; });
            ed.view.nodeDOM(at).scrollIntoView({block: 'center'});"""

        def settled():
            # Blocks drawn for the first time take their real heights and move what is below them
            # (a jump made before that can land elsewhere), so the jump is repeated until it holds.
            self.d.js(jump, "第500段")
            time.sleep(0.3)
            r = self.d.js(state, "第500段")
            return r["target"] and r["inView"] > 0 and r["inViewStubs"] == 0
        wait_until(settled, 20, what="the view's blocks drawn after a jump")
        self.place(500, 5, True)
        self.keys("远")
        self.check_stored(d, body, 500, 5, "远")

    def test_blocks_measured_for_the_page_marks_go_back_to_placeholders(self):
        # The page marks draw far blocks slice by slice to measure them; each slice is put back as
        # placeholders when the next is drawn, so once the pass is done only the window's blocks
        # are drawn in full, and again after a change of width has them all measured anew.
        self.open_with(body_of(600))
        state = """
            const b = document.querySelector('[data-testid=bid-body]');
            const ed = b.editor;
            const near = ed.state.plugins.find(p => p.key.startsWith('nearBlocks')).getState(ed.state);
            const stray = [];
            [...b.children].forEach((k, i) => { if (!k.classList.contains('vorla-stub') && !near.drawnSet.has(i)) stray.push(i); });
            return {forced: near.forced, stray: stray.length, drawn: near.drawn.length, count: b.children.length};"""

        def pass_done(what):
            # A slice stays drawn for a second at least: polling sees the pass under way, then its end.
            wait_until(lambda: self.d.js(state)["forced"] is not None, 30, interval=0.1, what=f"{what}: a slice drawn")
            quiet = {"since": None}

            def ended():
                r = self.d.js(state)
                if r["forced"] is not None:
                    quiet["since"] = None
                    return None
                quiet["since"] = quiet["since"] or time.monotonic()
                return r if time.monotonic() - quiet["since"] > 2.5 else None
            return wait_until(ended, 120, interval=0.1, what=f"{what}: the pass done")

        r = pass_done("after opening")
        self.assertEqual(r["stray"], 0, r)
        self.assertLess(r["drawn"], r["count"] // 3, r)
        w = self.d.rect()
        try:
            self.d.set_rect(width=w["width"] - 240, height=w["height"])
            r = pass_done("after a narrower window")
            self.assertEqual(r["stray"], 0, r)
        finally:
            self.d.set_rect(width=w["width"], height=w["height"])

    def test_a_heading_picked_in_the_outline_is_shown_far_down_and_up_the_body(self):
        # The paper is zoomed to fit the window (0.88 here); the jump scrolls the canvas so the
        # heading is on screen, however far it is, checked by what the window shows at the points
        # of the canvas (screen pixels, whatever units the browser reports boxes inside the paper in).
        self.open_with(body_of(600))
        self.assertNotAlmostEqual(float(self.d.js("return getComputedStyle(document.querySelector('[data-testid=doc-paper]')).zoom;")), 1.0, places=2)
        shown = """
            const canvas = document.querySelector('[data-testid=bid-body]').closest('.bid-canvas').getBoundingClientRect();
            const x = canvas.left + canvas.width / 2;
            for (let y = canvas.top + 2; y < canvas.bottom; y += 6) {
              const e = document.elementFromPoint(x, y);
              const h = e && e.closest('h2');
              // The display gaps between Chinese and digits are spaces of their own in the text.
              if (h && h.textContent.replace(/\\s/g, '').startsWith(arguments[0].replace(/\\s/g, ''))) return true;
            }
            return false;"""
        for chapter in (14, 2, 9):
            title = f"第{chapter}章 施工方案"
            self.click_text(title, css="[data-testid=heading-list] [role=button]", timeout=10)
            wait_until(lambda: self.d.js(shown, title), 5, interval=0.1, what=f"{title} on screen")
            # It stays there once the blocks around it are drawn with their real heights.
            time.sleep(1.0)
            self.assertTrue(self.d.js(shown, title), title)

    def test_a_long_body_cut_short_is_drawn_whole(self):
        # Cutting a long body down to a short one draws its far blocks in full again.
        body = body_of(600)
        self.open_with(body)
        wait_until(lambda: self.d.js("return document.querySelectorAll('[data-testid=bid-body] > .vorla-stub').length;") > 0,
                   20, what="far blocks as placeholders")
        self.d.js("""const ed = document.querySelector('[data-testid=bid-body]').editor;
                     let from = 0; ed.state.doc.forEach((n, off, i) => { if (i === 150) from = off; });
                     ed.chain().deleteRange({from, to: ed.state.doc.content.size}).run();""")
        r = self.d.js("""const b = document.querySelector('[data-testid=bid-body]');
                         return [b.querySelectorAll(':scope > .vorla-stub').length, b.children.length, b.editor.state.doc.childCount,
                                 b.lastElementChild.textContent.length > 0];""")
        self.assertEqual(r, [0, r[2], r[2], True])
        self.assertLessEqual(r[2], 200)

    def test_ctrl_end_and_home_reach_the_ends_of_a_long_body(self):
        # The far blocks are placeholders, which the browser's own caret moves cannot enter.
        body = body_of(600)
        d = self.open_with(body)
        self.place(2, None, True)
        self.keys("\ue009\ue010\ue000")
        self.keys("末尾")
        self.keys("\ue009\ue011\ue000")
        self.keys("开头")
        wait_until(lambda: self.d.js("const t = document.querySelector('[data-testid=bid-body]').editor.state.doc;"
                                     "return t.lastChild.textContent === '全篇完。末尾' && t.firstChild.textContent.startsWith('开头');"),
                   10, what="the keys at both ends")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: self.stored(d["id"])[1] > d["version"] + 1, 20, what="the save")
        stored = self.stored(d["id"])[0]
        self.assertTrue(stored.endswith("<p>全篇完。末尾</p>"), stored[-80:])
        self.assertTrue(stored.startswith("<h2>开头第1章"), stored[:80])

    def test_typing_in_a_table_cell_keeps_its_columns_and_their_widths_follow_the_text(self):
        # The columns' elements stay (new ones lay the whole table out anew); their widths follow the text.
        body = ("<p>表格前一段，质量目标为合格。</p><table><tr><td><p>序号</p></td><td><p>名称</p></td><td><p>规格</p></td></tr>"
                "<tr><td><p>1</p></td><td><p>钢筋</p></td><td><p>HRB400</p></td></tr></table><p>表格后一段。</p>")
        d = self.open_with(body)
        cols = """
            const t = document.querySelector('[data-testid=bid-body] table');
            const cs = [...t.querySelectorAll('colgroup > col')];
            if (arguments[0]) cs.forEach(c => { c.__kept = true; });
            return [cs.map(c => !!c.__kept), cs.map(c => c.style.width), t.style.width, t.style.tableLayout];"""
        self.assertTrue(self.d.js("""
            const ed = document.querySelector('[data-testid=bid-body]').editor;
            let at = null;
            ed.state.doc.descendants((n, pos) => { if (at === null && n.isTextblock && n.textContent === '钢筋') at = pos + 1 + n.content.size; });
            if (at === null) return false;
            ed.chain().focus().setTextSelection(at).run();
            return true;"""))
        kept, widths, table_width, layout = self.d.js(cols, True)
        self.assertEqual((kept, table_width, layout), ([True] * 3, "100%", "fixed"))
        self.assertTrue(all(w.endswith("%") for w in widths), widths)
        # A long run of text in the second column's cell widens that column.
        self.keys("混凝土强度等级不低于设计要求并按规范养护不少于十四天")
        wait_until(lambda: "十四天" in self.d.js("return document.querySelector('[data-testid=bid-body]').editor.getText();"),
                   10, what="the keys in the cell")
        kept, wider, table_width, layout = self.d.js(cols, False)
        self.assertEqual((kept, table_width, layout), ([True] * 3, "100%", "fixed"))
        self.assertGreater(float(wider[1][:-1]), float(widths[1][:-1]) + 10)
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: self.stored(d["id"])[1] > d["version"] + 1, 20, what="the save")
        self.assertIn("<p>钢筋混凝土强度等级不低于设计要求并按规范养护不少于十四天</p>", self.stored(d["id"])[0])

    def test_backspace_and_delete_remove_one_character_and_undo_restores_them(self):
        for name, count in [("long body", 600), ("short body", 60)]:
            with self.subTest(name):
                self.open_with(body_of(count))
                text = paragraph(2)
                read = """
                    const el = document.querySelector('[data-testid=bid-body]');
                    const p = [...el.querySelectorAll(':scope > p')].find(e => e.textContent.replace(/\\u00a0| /g, '').startsWith(arguments[0]));
                    const k = p.cloneNode(true); k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
                    let doc = null;
                    el.editor.state.doc.forEach(n => { if (n.textContent.startsWith(arguments[0])) doc = n.textContent; });
                    return [k.textContent, doc];"""
                self.place(2, 5, True)
                # Backspace, then Delete: the character before the caret, then the one after it.
                self.keys("\ue003")
                self.keys("\ue017")
                want = text[:4] + text[6:]
                wait_until(lambda: self.d.js(read, "第2段") == [want, want], 10, what="both characters removed")
                self.keys("施")
                wait_until(lambda: self.d.js(read, "第2段")[1] == text[:4] + "施" + text[6:], 10, what="the typed character")
                # One undo step takes back the run of edits, in the page and in the document alike.
                self.keys("\ue009z\ue000")
                wait_until(lambda: self.d.js(read, "第2段") == [text, text], 10, what="the undo")

    def test_a_paragraph_typed_in_keeps_the_page_laid_out_as_its_lines_come_and_go(self):
        # While the caret is in it, the paragraph of a long body is laid out on its own (its height
        # held), from a moment after the caret comes to rest there; the lines it gains or loses still
        # move the blocks below at once, a pause keeps the hold, and once the caret leaves nothing of
        # the hold is left.
        self.open_with(body_of(600))
        # A click in the body first: only then is a hold taken ahead of the keys.
        self.place(3, None, True)
        x, y, _ = self.point_in(3)
        self.click(x, y)
        look = """
            const el = document.querySelector('[data-testid=bid-body]');
            const p = [...el.querySelectorAll(':scope > p')].find(e => e.textContent.replace(/\\u00a0| /g, '').startsWith(arguments[0]));
            const r = document.createRange(); r.selectNodeContents(p);
            const box = p.getBoundingClientRect(), text = r.getBoundingClientRect(), next = p.nextElementSibling.getBoundingClientRect();
            r.detach();
            const cs = getComputedStyle(p);
            return {held: cs.contain.includes('size'), lines: Math.round(text.height / parseFloat(cs.lineHeight)),
                    below: Math.round((box.bottom - text.bottom) * 10) / 10, gap: Math.round((next.top - box.bottom) * 10) / 10};"""
        before = self.d.js(look, "第2段")
        self.assertFalse(before["held"], before)
        self.place(2, None, True)
        rested = wait_until(lambda: (lambda r: r if r["held"] else None)(self.d.js(look, "第2段")), 5, what="the hold taken ahead of typing")
        self.assertEqual((rested["below"], rested["gap"]), (before["below"], before["gap"]), rested)
        # Two runs of keys, each of them a line and more, then Backspace through the second run.
        counts = [before["lines"]]
        for keys in ["一二三四五六七八九十" * 6, "甲乙丙丁戊己庚辛壬癸" * 6, "\ue003" * 60]:
            self.keys(keys)
            now = self.d.js(look, "第2段")
            counts.append(now["lines"])
            # Held while the run lasts, and laid out as without the hold: the text ends as far above
            # the paragraph's edge as before, and the next block follows at the same distance.
            self.assertTrue(now["held"], now)
            self.assertEqual((now["below"], now["gap"]), (before["below"], before["gap"]), now)
        self.assertTrue(counts[0] < counts[1] < counts[2] and counts[3] == counts[1], counts)
        time.sleep(1.0)
        paused = self.d.js(look, "第2段")
        self.assertTrue(paused["held"], paused)
        self.assertEqual((paused["below"], paused["gap"]), (before["below"], before["gap"]), paused)
        self.place(3, None, False)
        after = wait_until(lambda: (lambda r: r if not r["held"] else None)(self.d.js(look, "第2段")), 5, what="the hold let go")
        self.assertEqual((after["below"], after["gap"]), (before["below"], before["gap"]), after)

    def test_typing_at_the_foot_of_the_view_keeps_the_caret_in_view(self):
        # A key well inside the view scrolls nothing; lines typed at the view's foot bring it along.
        self.open_with(body_of(600))
        self.place(6, None, False)
        where = """
            const c = document.querySelector('.bid-canvas'), box = c.getBoundingClientRect();
            const r = getSelection().getRangeAt(0).getClientRects();
            const caret = r.length ? r[r.length - 1] : getSelection().getRangeAt(0).startContainer.parentElement.getBoundingClientRect();
            // Boxes inside the zoomed paper to screen pixels, as the canvas's are (WebKit reports
            // them in the paper's own unscaled pixels, a standard browser in screen pixels).
            const paper = document.querySelector('[data-testid=doc-paper]'), st = getComputedStyle(paper);
            const k = (parseFloat(st.zoom) || 1) / (paper.getBoundingClientRect().width / parseFloat(st.width));
            const top = caret.top * k, bottom = caret.bottom * k;
            // To the foot: the caret's line a little above the view's lower edge.
            if (arguments[0]) c.scrollTop += bottom - box.bottom + 12;
            return {scroll: c.scrollTop, top: top - box.top, bottom: box.bottom - bottom};"""
        self.keys("中")
        mid = self.d.js(where, False)
        self.keys("间写字")
        self.assertEqual(self.d.js(where, False)["scroll"], mid["scroll"])
        self.place(30, None, False)
        # Blocks drawn anew as the view moves take their own heights: moved until the caret stays there.
        foot = wait_until(lambda: (lambda r: r if 0 <= r["bottom"] < 30 else None)(self.d.js(where, True) and time.sleep(0.2) or self.d.js(where, False)),
                          10, what="the caret at the view's foot")
        # Each scroll repaints the whole canvas: the first line past the foot brings a quarter of
        # the view of room below the caret, so the lines after it come without scrolling again.
        count = """
            const p = getSelection().getRangeAt(0).startContainer.parentElement.closest('[data-testid=bid-body] > *');
            if (arguments[0]) {
                window.__footScrolls = 0;
                document.querySelector('.bid-canvas').addEventListener('scroll', () => window.__footScrolls++);
            }
            return {scrolls: window.__footScrolls, lines: Math.round(p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight))};"""
        start = self.d.js(count, True)
        self.keys("在视图底部连续输入多行文字，" * 8)
        now = self.d.js(where, False)
        self.assertGreater(now["scroll"], foot["scroll"], now)
        self.assertGreaterEqual(now["bottom"], 0, now)
        self.assertGreaterEqual(now["top"], 0, now)
        end = self.d.js(count, False)
        self.assertGreaterEqual(end["lines"] - start["lines"], 3, (start, end))
        self.assertEqual(end["scrolls"], 1, (start, end))

    def test_double_click_selects_the_word_under_the_pointer(self):
        # Under the paper's zoom WebKit's own double click selects nothing; the word at the point
        # pressed is selected instead, in the browser and in the editor alike.
        self.open_with(body_of(60))
        at = self.point_in(2)
        self.assertIsNotNone(at, "a point in paragraph 2")
        x, y, _ = at
        press = [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
        self.d.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                                     "actions": [{"type": "pointerMove", "origin": "viewport", "x": x, "y": y}] + press + press}]})
        self.d.cmd("DELETE", "/actions")
        shown, held, para = wait_until(lambda: (lambda r: r if r[0] and r[0] == r[1] else None)(self.d.js("""
            const s = getSelection();
            const el = document.querySelector('[data-testid=bid-body]');
            const ed = el.editor;
            const {from, to} = ed.state.selection;
            const p = s.anchorNode && s.anchorNode.parentElement.closest('p');
            return [s.toString(), ed.state.doc.textBetween(from, to), p ? p.textContent : null];""")), 10, what="a word selected")
        self.assertRegex(shown, r"^[\u4e00-\u9fffA-Za-z0-9]+$")
        self.assertIn(shown, para)
        self.assertTrue(para.replace("\u00a0", "").replace(" ", "").startswith("第2段"))

    def test_the_editing_bar_shows_the_marks_and_heading_at_the_caret(self):
        # The bar follows the caret, not the page's own renders: moving the caret alone turns the
        # bold and heading buttons on and off.
        self.open_with(body_of(2) + "<h2>第二章 质量目标为合格</h2><p>普通<strong>加粗文字</strong>正文</p>")
        caret_in = """
            const ed = document.querySelector('[data-testid=bid-body]').editor;
            let at = null;
            ed.state.doc.descendants((n, pos) => { if (at === null && n.isText && n.text.includes(arguments[0])) at = pos + 2; });
            ed.chain().focus().setTextSelection(at).run();"""
        shown = """
            const on = b => !!b && b.classList.contains('ant-btn-primary');
            const bar = document.querySelector('.bid-toolbar');
            return {bold: on(bar.querySelector('[aria-label="加粗 Ctrl+B"]')),
                    h2: on([...bar.querySelectorAll('button')].find(b => b.textContent === 'H2'))};"""
        for text, want in [("加粗文字", {"bold": True, "h2": False}), ("第二章", {"bold": False, "h2": True}),
                           ("普通", {"bold": False, "h2": False})]:
            with self.subTest(text):
                self.d.js(caret_in, text)
                wait_until(lambda: self.d.js(shown) == want, 5, interval=0.05, what=f"the bar at {text}: {want}")


    def test_the_toolbars_buttons_show_their_tips(self):
        # The toolbars' buttons carry their tips as titles, drawn by the frame's tooltip layer as the
        # kit's tooltips; the web view's own tip never shows.
        self.open_with(body_of(2))
        for label in ["加粗 Ctrl+B", "1 级标题", "表格", "点击恢复「适应宽度」", "查看并恢复历史版本", "收起大纲栏"]:
            with self.subTest(label):
                box = self.d.js("""
                    const page = document.querySelector('.bid-editor-page');
                    const b = [...page.querySelectorAll('button')].find(b => (b.getAttribute('title') ?? b.getAttribute('data-native-title')) === arguments[0]);
                    if (!b) return null;
                    const r = b.getBoundingClientRect();
                    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];""", label)
                self.assertIsNotNone(box, label)
                self.d.cmd("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                                             "actions": [{"type": "pointerMove", "origin": "viewport", "x": 5, "y": 5},
                                                                         {"type": "pointerMove", "origin": "viewport", "x": box[0], "y": box[1]}]}]})
                self.d.cmd("DELETE", "/actions")
                wait_until(lambda: self.d.js("""
                    return [...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden) .ant-tooltip-inner')]
                        .some(t => t.textContent === arguments[0]);""", label), 5, interval=0.05, what=f"the tip {label}")
                # The title has moved aside, so the web view has none of its own to show.
                self.assertFalse(self.d.js("""return [...document.querySelectorAll('.bid-editor-page button[title]')]
                    .some(b => b.getAttribute('title') === arguments[0]);""", label))

    def test_the_count_follows_typing_without_drawing_the_page_again(self):
        # The character count read after a pause is drawn by its own element: typing alone never draws
        # the whole page (toolbars, panes, dialogs) again.
        self.open_with(body_of(3))
        count = "return (document.querySelector('.bid-editor-page').textContent.match(/字数 (\\d+)/) || [])[1] || null;"
        first = wait_until(lambda: (lambda n: n if n and int(n) > 0 else None)(self.d.js(count)), 10, what="the first count")
        self.d.js("window.__vorlaPerfProbe = true;")
        time.sleep(1.0)
        renders = self.d.js("return (window.__vorlaPerf && window.__vorlaPerf.renders.EditorPage) || 0;")
        self.place(2, None, True)
        self.keys("施工进度")
        wait_until(lambda: self.d.js(count) == str(int(first) + 4), 10, what="the count after typing")
        time.sleep(0.5)
        self.assertEqual(self.d.js("return (window.__vorlaPerf && window.__vorlaPerf.renders.EditorPage) || 0;"), renders)

if __name__ == "__main__":
    unittest.main()
