"""The frame at the window's edges: the component kit's own texts in Chinese, the smallest window the
program allows (900 x 660), and the keyboard (the side menu by Tab and Enter, Ctrl+F in the editor)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until, write_pdf_objects  # noqa: E402

TAB, ENTER, CTRL = "\ue004", "\ue007", "\ue009"

# Every element holding text directly, drawn on screen, that wraps into lines of fewer than six
# characters on average (a column squeezed until it sets one character under another), or that
# wraps at all inside the top bar. Each found is given as [text, width, lines].
NARROW_BLOCKS = r"""
const out = [];
const bar = document.querySelector('[data-testid=top-bar]');
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let n = walker.nextNode(); n; n = walker.nextNode()) {
  const text = n.textContent.replace(/\s+/g, '');
  const el = n.parentElement;
  if (text.length < 2 || !el || el.closest('svg, [aria-hidden=true], .ant-select-selection-search, .ant-tooltip')) continue;
  const r = document.createRange();
  r.selectNodeContents(n);
  const tops = new Set();
  let width = 0;
  for (const q of r.getClientRects()) {
    if (q.width < 1 || q.height < 1) continue;
    tops.add(Math.round(q.top));
    width = Math.max(width, q.width);
  }
  const lines = tops.size;
  if (lines === 0 || getComputedStyle(el).visibility === 'hidden') continue;
  const inBar = bar && bar.contains(el);
  if ((inBar && lines > 1) || (lines > 1 && text.length / lines < 6))
    out.push([n.textContent.trim().slice(0, 40), Math.round(width), lines]);
}
return out;
"""

# Whether anything on the page scrolls sideways: the document, the frame's content area, and every
# block of the page that scrolls, except the tables' own scroll boxes (they scroll both ways on purpose)
# and the paper of the editor (an A4 page at its zoom).
SIDEWAYS = r"""
const out = [];
const root = document.scrollingElement;
if (root.scrollWidth > root.clientWidth + 1) out.push(['document', root.scrollWidth, root.clientWidth]);
for (const el of document.querySelectorAll('[data-kit-ready] *')) {
  if (el.closest('.table-fit-scroll, .ant-table-content, .ant-table-body, .ant-tabs-nav, .doc-canvas, [data-sideways]')) continue;
  const s = getComputedStyle(el);
  if (s.overflowX !== 'auto' && s.overflowX !== 'scroll') continue;
  if (el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0)
    out.push([el.className || el.tagName, el.scrollWidth, el.clientWidth]);
}
return out;
"""

# Tags and buttons of a table row drawn past their own cell (over the next column).
STICKING_OUT = r"""
const out = [];
for (const td of document.querySelectorAll('.ant-table-tbody td')) {
  const edge = td.getBoundingClientRect().right;
  for (const el of td.querySelectorAll('.ant-tag, .ant-btn, a')) {
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.right > edge + 1) out.push([el.innerText.trim(), Math.round(r.right), Math.round(edge)]);
  }
}
return out;
"""

# Tabs that do not fit their bar and hide behind its "…" menu.
HIDDEN_TABS = r"""
const out = [];
for (const nav of document.querySelectorAll('.ant-tabs-nav')) {
  const wrap = nav.querySelector('.ant-tabs-nav-wrap').getBoundingClientRect();
  for (const t of nav.querySelectorAll('.ant-tabs-tab')) {
    const r = t.getBoundingClientRect();
    if (r.left < wrap.left - 1 || r.right > wrap.right + 1) out.push(t.innerText.trim());
  }
}
return out;
"""

# Pictographs (📄, 📎) drawn as text: no font of the window has them, they show as empty boxes.
PICTOGRAPHS = r"""
const found = (document.body.innerText.match(/[\u{1F000}-\u{1FAFF}]/gu) || []);
return [...new Set(found)];
"""


class FrameEdges(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.project = cls.create_project("市第一人民医院门诊楼改造工程施工总承包", "ZB-2026-001", category="工程")
        d = cls.bid(cls.project)
        cls.save_bid(d["id"], "".join(f"<h2>第{i}章 施工方案</h2><p>本工程施工方案按招标文件要求编制，工期为180日历天，质量目标为合格。</p>"
                                      for i in range(1, 6)), d["version"])
        for category, title, content, score in (
                ("basic", "投标截止时间", "2026年3月1日9时30分（北京时间）", ""),
                ("basic", "项目名称", "市第一人民医院门诊楼改造工程施工总承包", ""),
                ("basic", "开标时间", "2026-03-01T09:30", ""),
                ("qualification", "资质要求", "投标人须具备建筑工程施工总承包二级及以上资质", ""),
                ("scoring", "类似业绩", "近三年承担过类似工程业绩的，每项得2分，最高得10分", "10"),
                ("invalid", "未按要求密封", "投标文件未按要求密封的，投标无效", ""),
                ("docReq", "正副本份数", "正本一份、副本四份", ""),
                ("materials", "营业执照", "营业执照副本复印件加盖公章", "")):
            cls.cli("tender_upsert_parse_item", {"input": {
                "id": None, "projectId": cls.project, "fileId": None, "category": category, "title": title,
                "content": content, "score": score, "weight": "", "sourcePage": None, "sourceQuote": ""}})
        cls.cli("deviation_create", {"projectId": cls.project, "input": {
            "deviationType": "technical", "tenderClause": "工期不超过180日历天", "bidResponse": "工期180日历天", "result": "none",
            "materialPage": None, "isStar": 1}})
        cls.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(cls.project)})
        # A knowledge document and a material with a file: their lines carry a file icon.
        note = os.path.join(cls.env.root, "施工要点.txt")
        with open(note, "w", encoding="utf-8") as f:
            f.write("施工方案要点：分段流水施工，关键工序旁站。")
        cls.cli("kb_add_document", {"filePath": note})
        scan = os.path.join(cls.env.root, "改造案例.pdf")
        write_pdf_objects(scan, ["<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"])
        stored = cls.cli("material_save_file", {"srcPath": scan})
        cls.cli("material_create", {"input": {"category": "case", "title": "医院改造案例", "content": "门诊楼改造", "filePath": stored,
                                              "tags": "医院"}})
        # The project list is read once per window: load it again.
        cls.d.reload()

    def keys(self, *seq):
        """Keys pressed on whatever has the focus (not on an element of the test's choosing)."""
        acts = []
        for k in seq:
            if isinstance(k, tuple):  # a chord: all down, then all up in reverse
                acts += [{"type": "keyDown", "value": c} for c in k] + [{"type": "keyUp", "value": c} for c in reversed(k)]
            else:
                for c in k:
                    acts += [{"type": "keyDown", "value": c}, {"type": "keyUp", "value": c}]
        self.d.cmd("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": acts}]})
        self.d.cmd("DELETE", "/actions")

    def active(self, expr):
        return self.d.js(f"const a = document.activeElement; return a ? {expr} : null;")

    def test_kit_texts_are_chinese(self):
        self.d.go("#/tender/projects")
        self.d.wait_text("统一管理所有招标项目")
        # The table's pager.
        pager = wait_until(lambda: self.d.text_of(".ant-pagination"), 30, what="the pager")
        self.assertIn("条/页", pager.replace(" ", ""))
        self.assertNotIn("page", pager)
        # An empty table.
        self.set_input("input[placeholder='项目名称 / 招标编号']", "没有这样的项目")
        wait_until(lambda: "暂无数据" in (self.d.text_of(".ant-table") or ""), 15, what="the empty table")
        self.assertNotIn("No data", self.d.text_of(".ant-table"))
        self.click_text("重置")
        # Two-character labels stand as written: the kit puts no space between the characters.
        spaced = "return [...document.querySelectorAll('button')].map(b => b.innerText.trim()).filter(t => /^[\\u4e00-\\u9fff]\\s+[\\u4e00-\\u9fff]$/.test(t));"
        self.assertIn("重置", self.d.js("return [...document.querySelectorAll('button')].map(b => b.innerText.trim());"))
        self.assertEqual(self.d.js(spaced), [])
        # The create dialog: optional fields, the date picker's placeholder and panel.
        self.click_text("新建项目", timeout=15)
        self.wait_css(".ant-modal-content #deadline")
        dialog = self.d.text_of(".ant-modal-content")
        self.assertNotIn("optional", dialog)
        self.assertIn("（可选）", dialog)
        self.assertIn("请选择", self.d.js("return document.querySelector('#deadline').placeholder;"))

        def panel_text():
            return self.d.js(
                "const p = [...document.querySelectorAll('.ant-picker-dropdown')].find(e => e.offsetParent !== null"
                "  && !e.classList.contains('ant-picker-dropdown-hidden'));"
                "return p ? p.innerText.replace(/\\s+/g, '') : null;")

        def opened():
            # A click that lands while the dialog is still opening can be lost: click until it opens.
            text = panel_text()
            if not text:
                self.d.cmd("POST", f"/element/{self.d.find('#deadline')}/click", {})
            return text
        panel = wait_until(opened, 15, interval=1.0, what="the date panel")
        head = self.d.js("return [...document.querySelectorAll('.ant-picker-dropdown thead th')].map(t => t.innerText.trim());")
        self.assertEqual(head, ["一", "二", "三", "四", "五", "六", "日"])
        for word in ("此刻", "确定"):
            self.assertIn(word, panel)
        for word in ("Now", "OK", "Mo"):  # the kit spaces two-character buttons: white space is dropped
            self.assertNotIn(word, panel)
        self.assertRegex(panel, r"\d{4}年")
        self.keys("\ue00c")  # Escape closes the panel
        self.assertEqual(self.d.js(spaced), [])
        self.click_text("取消", ".ant-modal-footer button", timeout=10)
        wait_until(lambda: not self.d.js("return !!document.querySelector('.ant-modal-content #deadline');"), 15,
                   what="the dialog closed")

    def test_menu_by_tab_and_enter(self):
        self.d.go("#/dashboard")
        self.d.wait_text("去完成")
        self.d.js("document.activeElement && document.activeElement.blur(); document.body.focus();")
        seen = []
        for _ in range(40):
            self.keys(TAB)
            key = self.active("a.getAttribute('data-key')")
            seen.append(key)
            if key == "tender-parse":
                break
        self.assertEqual([k for k in seen if k][:4], ["dashboard", "tender-projects", "tender-upload", "tender-parse"], seen)
        self.keys(ENTER)
        wait_until(lambda: "/tender/parse" in self.d.url(), 15, what="the parse page by Enter")
        # Arrow keys move along the menu too; Enter on the settings button opens settings.
        self.d.js("document.querySelector('.nav-item[data-key=tender-parse]').focus();")
        self.keys("\ue015")  # arrow down
        self.assertEqual(self.active("a.getAttribute('data-key')"), "bid-generate")
        self.d.js("document.querySelector('.settings-btn').focus();")
        self.keys(ENTER)
        wait_until(lambda: "/settings" in self.d.url(), 15, what="settings by Enter")

    def test_dashboard_by_tab_and_enter(self):
        # The dashboard's links, to-do tiles and recent projects are reached by Tab and opened by Enter;
        # the project switcher's input is named. A ★ clause answered negatively makes a to-do.
        dev = self.cli("deviation_create", {"projectId": self.project, "input": {
            "deviationType": "technical", "tenderClause": "质保期不少于2年", "bidResponse": "质保期1年", "result": "negative",
            "materialPage": None, "isStar": 1}})
        self.addCleanup(lambda: self.cli("deviation_delete", {"id": dev if isinstance(dev, int) else dev["id"]}))
        self.d.go("#/dashboard")
        self.wait_css("[data-todo=star]", 20)
        self.d.wait_text("最近招标项目")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-doc=recent] tbody tr[data-row-key]');"), 20,
                   what="the recent projects")
        self.assertEqual(self.d.js("return document.querySelector('[data-testid=project-switcher] input').getAttribute('aria-label');"),
                         "当前招标项目")
        self.d.js("document.activeElement && document.activeElement.blur(); document.body.focus();")
        seen = []
        for _ in range(120):
            self.keys(TAB)
            seen.append(self.active("(a.dataset.todo ? 'todo:' : a.tagName === 'TR' ? 'row:' : '') + (a.innerText || '').trim().split(/[\\t\\n]/)[0]"))
            if seen[-1] and seen[-1].startswith("row:"):
                break
        for want in ("查看全部 →", "进入项目管理 →"):
            self.assertIn(want, seen)
        self.assertTrue(any(k and k.startswith("todo:") for k in seen), seen)
        self.assertIn("row:市第一人民医院门诊楼改造工程施工总承包", seen)
        # Enter on the focused row opens the project's upload page; on "管理 →", the company page.
        self.keys(ENTER)
        wait_until(lambda: "/tender/upload" in self.d.url(), 15, what="the project by Enter")
        self.d.go("#/dashboard")
        self.d.wait_text("证件到期提醒")
        self.d.js("[...document.querySelectorAll('[data-doc=certs] a')].find(a => a.innerText.includes('管理')).focus();")
        self.assertEqual(self.active("a.innerText.trim()"), "管理 →")
        self.keys(ENTER)
        wait_until(lambda: "/company/profile" in self.d.url(), 15, what="the company page by Enter")

    def test_ctrl_f_puts_the_caret_in_find(self):
        self.d.go("#/bid/editor")
        wait_until(lambda: "施工方案" in (self.d.text_of(".ProseMirror") or ""), 60, what="the body in the editor")
        self.d.js("document.querySelector('.ProseMirror').focus();")
        self.keys((CTRL, "f"))
        wait_until(lambda: self.active("a.getAttribute('data-testid')") == "find-query", 15, what="the caret in 查找内容")
        self.keys("工期")
        self.assertEqual(self.d.js("return document.querySelector('[data-testid=find-query]').value;"), "工期")
        wait_until(lambda: self.d.text_of("[data-testid=find-counter]") == "第 1 / 5 处", 15, what="five matches")
        self.keys("\ue00c")
        wait_until(lambda: not self.d.js("return !!document.querySelector('[data-testid=find-query]');"), 15,
                   what="the find dialog closed")

    def test_selection_bar_follows_the_text(self):
        self.d.go("#/bid/editor")
        wait_until(lambda: "施工方案" in (self.d.text_of(".ProseMirror") or ""), 60, what="the body in the editor")
        self.d.js("""
            const ed = document.querySelector('[data-testid=bid-body]').editor;
            let at = null;
            ed.state.doc.descendants((n, pos) => {
              if (at === null && n.isText && n.text.includes('工期')) at = pos + n.text.indexOf('工期');
            });
            ed.commands.setTextSelection({from: at, to: at + 9});
            ed.view.focus();""")
        where = """
            const bar = document.querySelector('[data-testid=selection-bar]');
            const sel = window.getSelection();
            if (!bar || !sel.rangeCount) return null;
            const b = bar.getBoundingClientRect(), r = sel.getRangeAt(0).getClientRects()[0];
            return r ? {bar: [b.left, b.bottom], sel: [r.left, r.top]} : null;"""
        before = wait_until(lambda: self.d.js(where), 15, what="the selection bar")
        # Folding the outline pane moves the text to the left; the bar goes with it.
        self.d.js("document.querySelector('button[aria-label=收起大纲栏]').click();")
        try:
            def follows():
                r = self.d.js(where)
                moved = r and abs(r["sel"][0] - before["sel"][0]) > 40
                near = r and abs(r["bar"][0] - r["sel"][0]) < 12 and -4 < r["sel"][1] - r["bar"][1] < 40
                return r if moved and near else None
            wait_until(follows, 15, what=f"the bar beside the moved selection (before {before}, now {self.d.js(where)})")
        finally:
            self.d.js("const b = document.querySelector('button[aria-label=展开大纲栏]'); if (b) b.click();")

    def test_preview_page_sits_in_the_middle(self):
        self.d.go("#/bid/editor")
        wait_until(lambda: "施工方案" in (self.d.text_of(".ProseMirror") or ""), 60, what="the body in the editor")
        self.click_text("预览", ".ant-segmented-item", exact=True, timeout=15)
        try:
            # The middle of the view and of its first page, once the page is drawn.
            mid = wait_until(lambda: self.d.js("""
                const pg = document.querySelector('.paged-doc .sd-page');
                if (!pg) return null;
                const view = pg.closest('.paged-doc'), v = view.getBoundingClientRect(), p = pg.getBoundingClientRect();
                return p.width > 0 ? [v.left + view.clientWidth / 2, p.left + p.width / 2] : null;"""), 120, what="the preview page")
            self.assertAlmostEqual(mid[0], mid[1], delta=3)
        finally:
            self.click_text("编辑", ".ant-segmented-item", exact=True, timeout=15)

    def test_parse_page_shows_stored_times_as_local_time(self):
        self.d.go("#/tender/parse")
        wait_until(lambda: "开标时间" in (self.d.text_of("[data-doc=parse-items]") or ""), 60, what="the basic facts")
        items = self.d.text_of("[data-doc=parse-items]")
        self.assertIn("2026-03-01 09:30", items)
        self.assertNotIn("T09:30", items)

    def test_parse_tabs_all_in_view_at_1570(self):
        self.d.set_rect(width=1570, height=880)
        try:
            wait_until(lambda: self.d.js("return innerWidth;") == 1570, 15, what="the window at 1570")
            self.d.go("#/tender/parse")
            wait_until(lambda: "应标需提交材料 (1)" in (self.d.text_of("[data-doc=parse-tabs]") or ""), 60, what="the six tabs")
            wait_until(lambda: not self.d.js(HIDDEN_TABS), 15, what=f"every tab in view ({self.d.js(HIDDEN_TABS)})")
            self.click_text("评审标准（评分点） (1)", ".ant-tabs-tab", exact=True)
            wait_until(lambda: "类似业绩" in (self.d.text_of("[data-doc=parse-items]") or ""), 15, what="the scoring items")
        finally:
            self.d.set_rect(width=1600, height=1000)

    def test_file_lines_carry_drawn_icons(self):
        for route, line in (("#/company/material", "[data-doc=material-file-name]"), ("#/company/knowledge", "[data-doc=kb-doc-name]")):
            self.d.go(route)
            self.wait_css(line, 30)
            self.assertTrue(self.d.js("return !!document.querySelector(arguments[0] + ' .anticon svg');", line), route)
            self.assertEqual(self.d.js(PICTOGRAPHS), [], route)

    def test_smallest_window_keeps_every_page_usable(self):
        # The window refuses to go below its minimum.
        self.d.set_rect(width=700, height=500)
        size = wait_until(lambda: (lambda r: r if r["width"] < 1200 else None)(self.d.rect()), 15, what="a smaller window")
        self.assertEqual((size["width"], size["height"]), (900, 660))
        self.assertEqual(self.d.js("return [innerWidth, innerHeight];"), [900, 660])
        pages = [
            ("#/dashboard", "去完成"),
            ("#/tender/projects", "统一管理所有招标项目"),
            ("#/tender/parse", "投标截止时间"),
            ("#/bid/editor", "第5章"),
            ("#/company/profile", "企业信息库"),
            ("#/company/practice", "施工做法库"),
            ("#/company/material", "医院改造案例"),
            ("#/bid/precheck?tab=deviation", "工期不超过180日历天"),
        ]
        try:
            for route, marker in pages:
                self.d.go(route)
                self.d.wait_text(marker, 60)
                last = {}

                def settled():
                    last["narrow"] = self.d.js(NARROW_BLOCKS)
                    last["sideways"] = self.d.js(SIDEWAYS)
                    last["sticking out"] = self.d.js(STICKING_OUT)
                    last["hidden tabs"] = self.d.js(HIDDEN_TABS)
                    return not any(last.values())
                try:
                    wait_until(settled, 15, interval=0.5, what=f"{route} laid out")
                except AssertionError:
                    shots = os.environ.get("VORLA_E2E_SHOTS")
                    if shots:
                        self.d.screenshot(os.path.join(shots, "frame_small_%s.png" % route.strip("#/").replace("/", "_")))
                    self.fail(f"{route} at 900 x 660: {last}")
            # Folded to its icons, the menu and the window's buttons still say what they are.
            labels = []
            for css in (".win-btn", ".nav-item", ".settings-btn"):
                for el in self.d.cmd("POST", "/elements", {"using": "css selector", "value": css}):
                    labels.append(self.d.cmd("GET", f"/element/{next(iter(el.values()))}/computedlabel"))
            self.assertEqual(labels[:3], ["最小化", "最大化 / 还原", "关闭"])
            self.assertIn("标书编辑器", labels)
            self.assertEqual(labels[-1], "系统设置")
            self.assertEqual([x for x in labels if not re.search(r"[\u4e00-\u9fff]", x)], [])
        finally:
            self.d.set_rect(width=1600, height=1000)


if __name__ == "__main__":
    unittest.main()
